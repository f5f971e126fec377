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

// One conversion directive of a format, as read: its flags (each kept
// once), width, precision, length and conversion letter.
struct Directiva {
  const qb_wchar *inicio = nullptr;  // its '%'
  const qb_wchar *letra = nullptr;   // its conversion letter, or the format's end
  bool menos = false, mas = false, blanco = false, almohadilla = false, cero = false;
  bool hay_ancho = false, hay_precision = false;
  uint32_t ancho = 0, precision = 0;
  Largo largo = Largo::kNinguno;
  const char *texto_largo = "";  // the length as written: "", "hh", "l", ...
  qb_wchar conv = 0;             // 0 when the format ends inside the directive
};

// Reads the flags at q.
void lee_banderas(const qb_wchar *&q, Directiva &d) {
  for (;; ++q) {
    if (*q == '-')
      d.menos = true;
    else if (*q == '+')
      d.mas = true;
    else if (*q == ' ')
      d.blanco = true;
    else if (*q == '#')
      d.almohadilla = true;
    else if (*q == '0')
      d.cero = true;
    else
      break;
  }
}

// Reads the width at q: digits, or '*' for an int of args (a negative one
// is a left-justified width).
void lee_ancho(const qb_wchar *&q, Directiva &d, va_list &args) {
  if (*q == '*') {
    int w = va_arg(args, int);
    if (w < 0) {
      d.menos = true;
      d.ancho = w == INT32_MIN ? static_cast<uint32_t>(INT32_MAX) : static_cast<uint32_t>(-w);
    } else {
      d.ancho = static_cast<uint32_t>(w);
    }
    d.hay_ancho = true;
    ++q;
  } else if (*q >= '0' && *q <= '9') {
    d.ancho = lee_numero(q);
    d.hay_ancho = true;
  }
}

// Reads the precision at q: '.' and digits, or ".*" for an int of args.
void lee_precision(const qb_wchar *&q, Directiva &d, va_list &args) {
  if (*q != '.') return;
  ++q;
  d.hay_precision = true;
  if (*q == '*') {
    int pr = va_arg(args, int);
    d.hay_precision = pr >= 0;  // a negative precision is taken as omitted
    d.precision = pr >= 0 ? static_cast<uint32_t>(pr) : 0;
    ++q;
  } else {
    d.precision = lee_numero(q);
  }
}

// Reads the length at q.
void lee_largo(const qb_wchar *&q, Directiva &d) {
  struct Forma {
    const char *texto;
    Largo largo;
  };
  // Two-letter forms before their one-letter beginnings.
  static constexpr Forma kFormas[] = {{"hh", Largo::kHH}, {"h", Largo::kH}, {"ll", Largo::kLL},
                                      {"l", Largo::kL},   {"z", Largo::kZ}, {"j", Largo::kJ},
                                      {"t", Largo::kT},   {"L", Largo::kLD}};
  for (const Forma &f : kFormas) {
    size_t n = 0;
    while (f.texto[n] != 0 && q[n] == static_cast<unsigned char>(f.texto[n])) ++n;
    if (f.texto[n] != 0) continue;
    d.largo = f.largo;
    d.texto_largo = f.texto;
    q += n;
    return;
  }
}

// Reads the directive whose '%' is at inicio (not "%%"), taking the ints
// of a '*' width or precision from args.
Directiva lee_directiva(const qb_wchar *inicio, va_list &args) {
  Directiva d;
  d.inicio = inicio;
  const qb_wchar *q = inicio + 1;
  lee_banderas(q, d);
  lee_ancho(q, d, args);
  lee_precision(q, d, args);
  lee_largo(q, d);
  d.letra = q;
  d.conv = *q;
  return d;
}

// The narrow format that snprintf takes for d: '%', the flags in a fixed
// order, width, precision, then the length when con_largo, and letra.  At
// most 6 + 10 + 11 + 2 + 1 characters.
struct FormatoEstrecho {
  char texto[40];
};
FormatoEstrecho formato_estrecho(const Directiva &d, bool con_largo, char letra) {
  FormatoEstrecho f;
  char *spec = f.texto;
  size_t k = 0;
  spec[k++] = '%';
  if (d.menos) spec[k++] = '-';
  if (d.mas) spec[k++] = '+';
  if (d.blanco) spec[k++] = ' ';
  if (d.almohadilla) spec[k++] = '#';
  if (d.cero) spec[k++] = '0';
  if (d.hay_ancho) pon_decimal(spec, k, d.ancho);
  if (d.hay_precision) {
    spec[k++] = '.';
    pon_decimal(spec, k, d.precision);
  }
  if (con_largo) {
    for (const char *t = d.texto_largo; *t; ++t) spec[k++] = *t;
  }
  spec[k++] = letra;
  spec[k] = '\0';
  return f;
}

// Copies the directive as it stands (an unknown one, or one whose length
// does not go with its conversion); no value is taken.
void copia_directiva(Salida &out, const Directiva &d) {
  out.pon(d.inicio, static_cast<uint32_t>(d.letra + 1 - d.inicio));
}

template <typename S, typename U>
void entero(Salida &out, const char *spec, bool con_signo, va_list &args) {
  if (con_signo) {
    numero(out, spec, va_arg(args, S));
  } else {
    numero(out, spec, va_arg(args, U));
  }
}

// d, i, u, o, x, X: the value of the directive's length.
void convierte_entero(Salida &out, const Directiva &d, va_list &args) {
  const FormatoEstrecho formato = formato_estrecho(d, true, static_cast<char>(d.conv));
  const char *spec = formato.texto;
  bool con_signo = d.conv == 'd' || d.conv == 'i';
  switch (d.largo) {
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
      copia_directiva(out, d);
      break;
  }
}

// e, E, f, F, g, G, a, A: a long double with L, a double with no length
// or l (which means nothing here); any other length is copied.
void convierte_real(Salida &out, const Directiva &d, va_list &args) {
  const char letra = static_cast<char>(d.conv);
  if (d.largo == Largo::kLD) {
    numero(out, formato_estrecho(d, true, letra).texto, va_arg(args, long double));
  } else if (d.largo == Largo::kNinguno || d.largo == Largo::kL) {
    numero(out, formato_estrecho(d, false, letra).texto, va_arg(args, double));
  } else {
    copia_directiva(out, d);
  }
}

// p: a pointer, whatever the length.
void convierte_puntero(Salida &out, const Directiva &d, va_list &args) {
  numero(out, formato_estrecho(d, false, 'p').texto, va_arg(args, void *));
}

// c: one character given as an int: a unit, or a surrogate pair for a
// code point above U+FFFF.  0 writes nothing (it would end the text).
void convierte_caracter(Salida &out, const Directiva &d, va_list &args) {
  uint32_t c = static_cast<uint32_t>(va_arg(args, int));
  qb_wchar u[2];
  uint32_t n = 0;
  if (c >= 0x10000 && c <= 0x10FFFF) {
    n = zundra_codec::utf16_pon(c, u);
  } else if ((c & 0xFFFF) != 0) {
    u[0] = static_cast<qb_wchar>(c & 0xFFFF);
    n = 1;
  }
  texto_con_ancho(out, u, n, d.ancho, d.menos);
}

// s: a wide text, or a narrow one with h or hh (widened first); NULL is
// written "(null)".  The precision bounds the units written.
void convierte_texto(Salida &out, const Directiva &d, va_list &args) {
  if (d.largo == Largo::kH || d.largo == Largo::kHH) {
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
      if (d.hay_precision && d.precision < n) n = d.precision;
      texto_con_ancho(out, w, n, d.ancho, d.menos);
      destruye(&w, kUbicacion, __LINE__);
    }
  } else {
    const qb_wchar *s = va_arg(args, const qb_wchar *);
    if (s == nullptr) s = kNulo;
    uint32_t n = longitud_hasta(s, d.hay_precision ? d.precision : kMaxUnidades);
    texto_con_ancho(out, s, n, d.ancho, d.menos);
  }
}

// Writes the conversion of d, taking its value from args.
void convierte(Salida &out, const Directiva &d, va_list &args) {
  switch (d.conv) {
    case 'd':
    case 'i':
    case 'u':
    case 'o':
    case 'x':
    case 'X':
      convierte_entero(out, d, args);
      break;
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
      convierte_real(out, d, args);
      break;
    case 'p':
      convierte_puntero(out, d, args);
      break;
    case 'c':
      convierte_caracter(out, d, args);
      break;
    case 's':
      convierte_texto(out, d, args);
      break;
    default:  // unknown (and %n): copied as it stands, no value taken
      copia_directiva(out, d);
      break;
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
    if (q[1] == '%') {
      out.pon(static_cast<qb_wchar>('%'));
      p = q + 2;
      continue;
    }
    const Directiva d = lee_directiva(q, args);
    if (d.conv == 0) {  // the format ends inside the directive: copy it
      out.pon(d.inicio, static_cast<uint32_t>(d.letra - d.inicio));
      break;
    }
    convierte(out, d, args);
    p = d.letra + 1;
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
