// widestr.cpp - owned wide (UTF-16) strings and their printf-style
// formatter (the storage is in almacen.h).
//
// The formatter cannot lean on vswprintf: wchar_t is 32 bits on Linux.  It
// parses the 16-bit format itself, writes text conversions directly and
// hands each numeric conversion, rebuilt as a narrow format with the same
// flags, width, precision and length, to snprintf; the ASCII it gets back
// is widened unit by unit.
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <type_traits>

#include "almacen.h"
#include "codec.h"
#include "quibstr.h"

namespace quibstr {

namespace {

constexpr qb_wchar kVacia[1] = {0};
constexpr qb_wchar kNulo[] = {'(', 'n', 'u', 'l', 'l', ')', 0};

// The wide string a format is written into.  It starts with room for the
// format's own length, so plain text rarely makes it grow.
class Salida {
 public:
  explicit Salida(uint32_t capacidad) : texto_(crea(kVacia, 0, capacidad)) {}
  Salida(const Salida &) = delete;
  Salida &operator=(const Salida &) = delete;

  void pon(const qb_wchar *p, uint32_t n) {
    if (texto_ != nullptr && n > 0) anyade(&texto_, p, n);
  }
  void pon(qb_wchar c) { pon(&c, 1); }
  void espacios(uint32_t n) {
    const qb_wchar blancos[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                  ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    for (; n > 16; n -= 16) pon(blancos, 16);
    pon(blancos, n);
  }
  // Widens n bytes of ASCII, one unit per byte.
  void pon_ascii(const char *p, size_t n) {
    qb_wchar trozo[128];
    while (n > 0) {
      size_t k = std::min<size_t>(n, 128);
      for (size_t i = 0; i < k; ++i) trozo[i] = static_cast<unsigned char>(p[i]);
      pon(trozo, static_cast<uint32_t>(k));
      p += k;
      n -= k;
    }
  }
  qb_wchar *toma() { return texto_ != nullptr ? texto_ : crea(kVacia, 0, 0); }

 private:
  qb_wchar *texto_;
};

// Appends the UTF-16 form of the n narrow bytes at p, by the codec's rule
// (the ANSI code page on Windows, UTF-8 elsewhere).
void ensancha(const char *p, uint32_t n, Salida &out) {
  if (n == 0) return;
  // One pass into room for the longest result: n bytes give at most n
  // units (codec.h).
  qb_wchar corto[128];
  qb_wchar *w = corto;
  if (n > 128) {
    w = static_cast<qb_wchar *>(std::malloc(n * sizeof(qb_wchar)));
    if (w == nullptr) {
      ZUNDRA_SIN_MEMORIA(kUbicacion, "la cadena");
      return;
    }
  }
  const size_t k = zundra_codec::ansi_a_ancho(p, n, w, n);
  out.pon(w, static_cast<uint32_t>(k));
  if (w != corto) std::free(w);
}

// Formats one value with the narrow format spec and widens the result.
template <typename V>
void numero(Salida &out, const char *spec, V valor) {
  char local[128];
  int n = std::snprintf(local, sizeof local, spec, valor);
  if (n < 0) {
    ZUNDRA_INFORMA(kUbicacion, "conversion aceptada por snprintf");
    return;
  }
  if (static_cast<size_t>(n) < sizeof local) {
    out.pon_ascii(local, static_cast<size_t>(n));
    return;
  }
  char *grande = static_cast<char *>(std::malloc(static_cast<size_t>(n) + 1));
  if (grande == nullptr) {
    ZUNDRA_SIN_MEMORIA(kUbicacion, "la cadena");
    return;
  }
  std::snprintf(grande, static_cast<size_t>(n) + 1, spec, valor);
  out.pon_ascii(grande, static_cast<size_t>(n));
  std::free(grande);
}

// Writes n units of text padded to ancho with blanks.
void texto_con_ancho(Salida &out, const qb_wchar *p, uint32_t n, uint32_t ancho, bool izquierda) {
  uint32_t relleno = ancho > n ? ancho - n : 0;
  if (!izquierda) out.espacios(relleno);
  out.pon(p, n);
  if (izquierda) out.espacios(relleno);
}

enum class Largo { kNinguno, kHH, kH, kL, kLL, kZ, kJ, kT, kLD };

// Reads a decimal number, saturating at INT32_MAX.
uint32_t lee_numero(const qb_wchar *&p) {
  uint64_t v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) v = std::min<uint64_t>(v * 10 + (*p - '0'), INT32_MAX);
  return static_cast<uint32_t>(v);
}

// Appends the decimal digits of v to spec at *k.
void pon_decimal(char *spec, size_t &k, uint32_t v) {
  char cifras[12];
  int n = 0;
  do {
    cifras[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
  while (n > 0) spec[k++] = cifras[--n];
}

template <typename S, typename U>
void entero(Salida &out, const char *spec, bool con_signo, va_list &args) {
  if (con_signo) {
    numero(out, spec, va_arg(args, S));
  } else {
    numero(out, spec, va_arg(args, U));
  }
}

// Formats into out; args is consumed as the conversions ask.
void formatea(Salida &out, const qb_wchar *formato, va_list &args) {
  const qb_wchar *p = formato;
  while (*p != 0) {
    const qb_wchar *q = p;
    while (*q != 0 && *q != '%') ++q;
    out.pon(p, static_cast<uint32_t>(q - p));
    if (*q == 0) break;
    const qb_wchar *inicio = q++;
    if (*q == '%') {
      out.pon(static_cast<qb_wchar>('%'));
      p = q + 1;
      continue;
    }
    // Flags, each kept once, in a fixed order.
    bool menos = false, mas = false, blanco = false, almohadilla = false, cero = false;
    for (;; ++q) {
      if (*q == '-')
        menos = true;
      else if (*q == '+')
        mas = true;
      else if (*q == ' ')
        blanco = true;
      else if (*q == '#')
        almohadilla = true;
      else if (*q == '0')
        cero = true;
      else
        break;
    }
    bool hay_ancho = false, hay_precision = false;
    uint32_t ancho = 0, precision = 0;
    if (*q == '*') {
      int w = va_arg(args, int);
      if (w < 0) {
        menos = true;
        ancho = w == INT32_MIN ? static_cast<uint32_t>(INT32_MAX) : static_cast<uint32_t>(-w);
      } else {
        ancho = static_cast<uint32_t>(w);
      }
      hay_ancho = true;
      ++q;
    } else if (*q >= '0' && *q <= '9') {
      ancho = lee_numero(q);
      hay_ancho = true;
    }
    if (*q == '.') {
      ++q;
      hay_precision = true;
      if (*q == '*') {
        int pr = va_arg(args, int);
        hay_precision = pr >= 0;  // a negative precision is taken as omitted
        precision = pr >= 0 ? static_cast<uint32_t>(pr) : 0;
        ++q;
      } else {
        precision = lee_numero(q);
      }
    }
    Largo largo = Largo::kNinguno;
    const char *texto_largo = "";
    if (q[0] == 'h' && q[1] == 'h')
      largo = Largo::kHH, texto_largo = "hh", q += 2;
    else if (q[0] == 'h')
      largo = Largo::kH, texto_largo = "h", ++q;
    else if (q[0] == 'l' && q[1] == 'l')
      largo = Largo::kLL, texto_largo = "ll", q += 2;
    else if (q[0] == 'l')
      largo = Largo::kL, texto_largo = "l", ++q;
    else if (q[0] == 'z')
      largo = Largo::kZ, texto_largo = "z", ++q;
    else if (q[0] == 'j')
      largo = Largo::kJ, texto_largo = "j", ++q;
    else if (q[0] == 't')
      largo = Largo::kT, texto_largo = "t", ++q;
    else if (q[0] == 'L')
      largo = Largo::kLD, texto_largo = "L", ++q;
    qb_wchar conv = *q;
    if (conv == 0) {  // the format ends inside the conversion: copy it
      out.pon(inicio, static_cast<uint32_t>(q - inicio));
      break;
    }
    p = q + 1;

    // The narrow format for snprintf: "%", flags, width, precision, length,
    // conversion; at most 6 + 10 + 11 + 2 + 1 characters.
    char spec[40];
    size_t k = 0;
    spec[k++] = '%';
    if (menos) spec[k++] = '-';
    if (mas) spec[k++] = '+';
    if (blanco) spec[k++] = ' ';
    if (almohadilla) spec[k++] = '#';
    if (cero) spec[k++] = '0';
    if (hay_ancho) pon_decimal(spec, k, ancho);
    if (hay_precision) {
      spec[k++] = '.';
      pon_decimal(spec, k, precision);
    }
    size_t sin_largo = k;
    for (const char *t = texto_largo; *t; ++t) spec[k++] = *t;

    bool con_signo = conv == 'd' || conv == 'i';
    switch (conv) {
      case 'd':
      case 'i':
      case 'u':
      case 'o':
      case 'x':
      case 'X':
        spec[k++] = static_cast<char>(conv);
        spec[k] = '\0';
        switch (largo) {
          case Largo::kNinguno:
          case Largo::kHH:
          case Largo::kH:  // promoted to int; snprintf narrows it again
            entero<int, unsigned>(out, spec, con_signo, args);
            break;
          case Largo::kL:
            entero<long, unsigned long>(out, spec, con_signo, args);
            break;
          case Largo::kLL:
            entero<long long, unsigned long long>(out, spec, con_signo, args);
            break;
          case Largo::kZ:
            entero<std::make_signed_t<size_t>, size_t>(out, spec, con_signo, args);
            break;
          case Largo::kJ:
            entero<intmax_t, uintmax_t>(out, spec, con_signo, args);
            break;
          case Largo::kT:
            entero<ptrdiff_t, std::make_unsigned_t<ptrdiff_t>>(out, spec, con_signo, args);
            break;
          case Largo::kLD:  // not a length for integers
            out.pon(inicio, static_cast<uint32_t>(p - inicio));
            break;
        }
        break;
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        if (largo == Largo::kLD) {
          spec[k++] = static_cast<char>(conv);
          spec[k] = '\0';
          numero(out, spec, va_arg(args, long double));
        } else if (largo == Largo::kNinguno || largo == Largo::kL) {
          spec[sin_largo] = static_cast<char>(conv);  // "l" means nothing here
          spec[sin_largo + 1] = '\0';
          numero(out, spec, va_arg(args, double));
        } else {
          out.pon(inicio, static_cast<uint32_t>(p - inicio));
        }
        break;
      case 'p':
        spec[sin_largo] = 'p';
        spec[sin_largo + 1] = '\0';
        numero(out, spec, va_arg(args, void *));
        break;
      case 'c': {
        // One character given as an int: a unit, or a surrogate pair for a
        // code point above U+FFFF.  0 writes nothing (it would end the text).
        uint32_t c = static_cast<uint32_t>(va_arg(args, int));
        qb_wchar u[2];
        uint32_t n = 0;
        if (c >= 0x10000 && c <= 0x10FFFF) {
          n = zundra_codec::utf16_pon(c, u);
        } else if ((c & 0xFFFF) != 0) {
          u[0] = static_cast<qb_wchar>(c & 0xFFFF);
          n = 1;
        }
        texto_con_ancho(out, u, n, ancho, menos);
        break;
      }
      case 's':
        if (largo == Largo::kH || largo == Largo::kHH) {
          const char *s = va_arg(args, const char *);
          Salida ancha(0);
          if (s == nullptr) {
            ancha.pon(kNulo, 6);
          } else {
            ensancha(s, longitud(s), ancha);
          }
          qb_wchar *w = ancha.toma();
          if (w != nullptr) {
            uint32_t n = cabecera(w)->longitud;
            if (hay_precision && precision < n) n = precision;
            texto_con_ancho(out, w, n, ancho, menos);
            destruye(&w, kUbicacion, __LINE__);
          }
        } else {
          const qb_wchar *s = va_arg(args, const qb_wchar *);
          if (s == nullptr) s = kNulo;
          uint32_t n = longitud_hasta(s, hay_precision ? precision : kMaxUnidades);
          texto_con_ancho(out, s, n, ancho, menos);
        }
        break;
      default:  // unknown (and %n): copied as it stands, no value taken
        out.pon(inicio, static_cast<uint32_t>(p - inicio));
        break;
    }
  }
}

bool variable_ancha_valida(qb_wchar **cadena, const char *ubicacion, int linea) {
  return ZUNDRA_NO_NULO_EN(ubicacion, cadena, linea) &&
         ZUNDRA_NO_NULO_EN(ubicacion, *cadena, linea);
}

}  // namespace
}  // namespace quibstr

using namespace quibstr;

extern "C" {

qb_wchar *copiaforu_nousar_formatea(const qb_wchar *formato, ...) {
  if (!ZUNDRA_NO_NULO(kUbicacion, formato)) return crea(kVacia, 0, 0);
  Salida out(longitud(formato));
  va_list args;
  va_start(args, formato);
  formatea(out, formato, args);
  va_end(args);
  return out.toma();
}

qb_wchar *widestr_copia(const qb_wchar *texto) {
  if (!ZUNDRA_NO_NULO(kUbicacion, texto)) return crea(kVacia, 0, 0);
  uint32_t n = longitud(texto);
  return crea(texto, n, n);
}

qb_wchar *widestr_copia_n(const qb_wchar *texto, uint32_t num) {
  if (!ZUNDRA_NO_NULO(kUbicacion, texto)) return crea(kVacia, 0, 0);
  uint32_t n = longitud_hasta(texto, num);
  return crea(texto, n, n);
}

void widestr_concatena_n(qb_wchar **cadena, const qb_wchar *texto, uint32_t num) {
  if (!ZUNDRA_NO_NULO(kUbicacion, cadena)) return;
  if (num > 0 && !ZUNDRA_NO_NULO(kUbicacion, texto)) return;
  uint32_t n = num > 0 ? longitud_hasta(texto, num) : 0;
  if (*cadena == nullptr) {
    *cadena = crea(n > 0 ? texto : kVacia, n, n);
  } else if (!es_propia(*cadena)) {
    ZUNDRA_INFORMA(kUbicacion, "cadena ancha propia de quibstr");
  } else {
    anyade(cadena, texto, n);
  }
}

uint32_t widestr_longitud(const qb_wchar *texto) {
  if (!ZUNDRA_NO_NULO(kUbicacion, texto)) return 0;
  return longitud(texto);
}

qb_logico widestr_nousar_cadenas_iguales(const qb_wchar *a, const qb_wchar *b,
                                         const char *ubicacion, int linea) {
  if (!ZUNDRA_NO_NULO_EN(ubicacion, a, linea)) a = kVacia;
  if (!ZUNDRA_NO_NULO_EN(ubicacion, b, linea)) b = kVacia;
  for (; *a == *b; ++a, ++b) {
    if (*a == 0) return CIERTO;
  }
  return FALSO;
}

void widestr_nousar_destruye(qb_wchar **cadena, const char *ubicacion, int linea) {
  if (!variable_ancha_valida(cadena, ubicacion, linea)) return;
  destruye(cadena, ubicacion, linea);
}

void widestr_nousar_destruye_opcional(qb_wchar **cadena, const char *ubicacion, int linea) {
  if (!ZUNDRA_NO_NULO_EN(ubicacion, cadena, linea)) return;
  if (*cadena != nullptr) destruye(cadena, ubicacion, linea);
}

uint32_t widestr_num_cadenas_vivas(void) {
  return Clase<qb_wchar>::vivas.total();
}

}  // extern "C"
