// texto.cpp - the editable text encoding: lines, names and the written
// and parsed forms of every value (numbers, doubles in shortest round-trip
// form, quoted and escaped strings, hexadecimal byte blocks).
#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "codec.h"
#include "decimal.h"
#include "fundix_texto.h"
#include "quibstr.h"

namespace fundix {

namespace {

constexpr uint64_t kNanPositivo = 0x7FF8000000000000ull;
constexpr uint64_t kNanNegativo = 0xFFF8000000000000ull;

bool blanco(uint8_t b) {
  return b == ' ' || b == '\t' || b == '\r';
}

void recorta(const uint8_t *&p, const uint8_t *&e) {
  while (p < e && blanco(*p)) ++p;
  while (e > p && blanco(e[-1])) --e;
}

bool igual(Trozo t, const char *s) {
  size_t n = std::strlen(s);
  return t.longitud() == n && std::memcmp(t.p, s, n) == 0;
}

int hex(uint8_t b) {
  if (b >= '0' && b <= '9') return b - '0';
  if (b >= 'a' && b <= 'f') return b - 'a' + 10;
  if (b >= 'A' && b <= 'F') return b - 'A' + 10;
  return -1;
}

const char kHex[] = "0123456789abcdef";

// Appends the escape of a byte that is not written as it stands, or
// nothing (false) for a byte that is.
bool escapa(Buffer &b, uint32_t c) {
  const char *e = nullptr;
  switch (c) {
    case '"':
      e = "\\\"";
      break;
    case '\\':
      e = "\\\\";
      break;
    case '\n':
      e = "\\n";
      break;
    case '\r':
      e = "\\r";
      break;
    case '\t':
      e = "\\t";
      break;
    default:
      if (c < 0x20 || c == 0x7F) {
        char x[4] = {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
        b.anyade(x, 4);
        return true;
      }
      return false;
  }
  b.anyade(e, 2);
  return true;
}

// Decodes the body of a quoted string (after the opening quote) into sink,
// as bytes (narrow) or UTF-16 units (wide).  Stops at the closing quote,
// which must end the value.  On error gives false and a message.
template <bool kAncha, typename Sink>
bool decodifica(const uint8_t *p, const uint8_t *e, Sink &&sink, const char **error) {
  while (p < e) {
    uint8_t b = *p;
    if (b == '"') {
      if (p + 1 != e) {
        *error = "texto tras la comilla de cierre";
        return false;
      }
      return true;
    }
    if (b == 0) {
      *error = "un caracter nulo dentro de la cadena";
      return false;
    }
    if (b != '\\') {
      if (!kAncha || b < 0x80) {
        sink(b);
        ++p;
        continue;
      }
      // UTF-8, strictly: no overlong forms, no surrogates, at most U+10FFFF.
      const zundra_codec::Paso paso = zundra_codec::utf8_paso(p, e);
      if (!paso.valido) {
        *error = "UTF-8 no valido en una cadena ancha";
        return false;
      }
      qb_wchar u[2];
      for (uint32_t k = 0, n = zundra_codec::utf16_pon(paso.punto, u); k < n; ++k) sink(u[k]);
      p += paso.largo;
      continue;
    }
    if (e - p < 2) break;
    uint8_t x = p[1];
    p += 2;
    switch (x) {
      case '"':
        sink('"');
        break;
      case '\\':
        sink('\\');
        break;
      case 'n':
        sink('\n');
        break;
      case 'r':
        sink('\r');
        break;
      case 't':
        sink('\t');
        break;
      case 'x': {
        int h1 = e - p >= 2 ? hex(p[0]) : -1, h2 = e - p >= 2 ? hex(p[1]) : -1;
        if (h1 < 0 || h2 < 0) {
          *error = "\\x sin dos cifras hexadecimales";
          return false;
        }
        uint32_t v = static_cast<uint32_t>(h1 * 16 + h2);
        if (v == 0) {
          *error = "un caracter nulo dentro de la cadena";
          return false;
        }
        sink(v);
        p += 2;
        break;
      }
      case 'u': {
        if (!kAncha) {
          *error = "\\u solo vale en una cadena ancha";
          return false;
        }
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
          int h = p + k < e ? hex(p[k]) : -1;
          if (h < 0) {
            *error = "\\u sin cuatro cifras hexadecimales";
            return false;
          }
          v = v * 16 + static_cast<uint32_t>(h);
        }
        if (v == 0) {
          *error = "un caracter nulo dentro de la cadena";
          return false;
        }
        sink(v);
        p += 4;
        break;
      }
      default:
        *error = "secuencia de escape desconocida";
        return false;
    }
  }
  *error = "falta la comilla de cierre";
  return false;
}

// A value that should be a quoted string: where its body starts, or
// nullptr with a message.
const uint8_t *cuerpo_cadena(Trozo v, bool ancha, const char **error) {
  const uint8_t *p = v.p;
  if (ancha) {
    if (p == v.e || *p != 'u') {
      *error = "se esperaba una cadena ancha u\"...\" o nulo";
      return nullptr;
    }
    ++p;
  }
  if (p == v.e || *p != '"') {
    *error = ancha ? "se esperaba una cadena ancha u\"...\" o nulo"
                   : "se esperaba una cadena \"...\" o nulo";
    return nullptr;
  }
  return p + 1;
}

}  // namespace

void texto_prepara(quibsave *c, const uint8_t *datos, size_t n) {
  if (n >= 3 && datos[0] == 0xEF && datos[1] == 0xBB && datos[2] == 0xBF) {
    datos += 3;
    n -= 3;
  }
  c->inicio = c->pos = datos;
  c->fin = datos + n;
  c->linea = 0;
  uint32_t lineas = 0;
  for (const uint8_t *p = datos, *e = datos + n; p < e; ++lineas) {
    const void *s = std::memchr(p, '\n', static_cast<size_t>(e - p));
    p = s != nullptr ? static_cast<const uint8_t *>(s) + 1 : e;
  }
  c->num_lineas = lineas;
}

void texto_abre(quibsave *c, const char *nombre, size_t nlen) {
  size_t sangria = 2 * size_t{c->profundidad};
  uint8_t *d = c->salida.hueco(sangria + nlen + 3);
  if (d == nullptr) return;
  std::memset(d, ' ', sangria);
  std::memcpy(d + sangria, nombre, nlen);
  std::memcpy(d + sangria + nlen, " = ", 3);
  cuenta_campo(c);
}

void texto_cierre_secuencia(quibsave *c) {
  size_t sangria = 2 * size_t{c->profundidad};
  uint8_t *d = c->salida.hueco(sangria + 2);
  if (d == nullptr) return;
  std::memset(d, ' ', sangria);
  d[sangria] = '}';
  d[sangria + 1] = '\n';
}

bool texto_linea(quibsave *c, Trozo *linea) {
  while (c->pos < c->fin) {
    const uint8_t *p = c->pos;
    const void *s = std::memchr(p, '\n', static_cast<size_t>(c->fin - p));
    const uint8_t *e = s != nullptr ? static_cast<const uint8_t *>(s) : c->fin;
    c->pos = s != nullptr ? e + 1 : c->fin;
    ++c->linea;
    recorta(p, e);
    if (p == e || *p == '#') continue;
    *linea = {p, e};
    return true;
  }
  return false;
}

bool texto_valor(quibsave *c, const char *nombre, size_t nlen, const char *tipo, Trozo *valor) {
  Trozo l;
  char visto[300];
  if (!texto_linea(c, &l)) {
    falla(c, __LINE__, "fundix: fin del texto tras la linea %" PRIu32 ": falta el campo '%s' (%s)",
          c->linea, nombre, tipo);
    return false;
  }
  const void *s = std::memchr(l.p, '=', l.longitud());
  const Nivel *n = nivel_abierto(c);
  if (s == nullptr && n != nullptr && igual(l, "}")) {
    // The sequence ends before the elements it announced: the count is
    // what does not fit.
    nombre_nivel(c, *n, visto);
    falla(c, __LINE__,
          "fundix: linea %zu, campo '%s': la secuencia anuncia %" PRIu32
          " elementos y acaba antes, en la linea %" PRIu32 ", donde se esperaba el campo '%s' (%s)",
          n->donde, visto, n->num, c->linea, nombre, tipo);
    return false;
  }
  if (s == nullptr) {
    describe(visto, l.p, l.longitud());
    falla(c, __LINE__,
          "fundix: linea %" PRIu32 ": se esperaba el campo '%s' (%s = valor) y hay \"%s\"",
          c->linea, nombre, nombre, visto);
    return false;
  }
  const uint8_t *np = l.p, *ne = static_cast<const uint8_t *>(s);
  recorta(np, ne);
  if (static_cast<size_t>(ne - np) != nlen || std::memcmp(np, nombre, nlen) != 0) {
    describe(visto, np, static_cast<size_t>(ne - np));
    falla(c, __LINE__, "fundix: linea %" PRIu32 ": se esperaba el campo '%s' y hay '%s'", c->linea,
          nombre, visto);
    return false;
  }
  c->ultimo_nombre = np;
  const uint8_t *vp = static_cast<const uint8_t *>(s) + 1, *ve = l.e;
  recorta(vp, ve);
  *valor = {vp, ve};
  return true;
}

bool texto_fin_secuencia(quibsave *c, const Nivel *n) {
  Trozo l;
  if (!texto_linea(c, &l)) {
    falla(c, __LINE__,
          "fundix: fin del texto tras la linea %" PRIu32 ": falta el '}' de una secuencia",
          c->linea);
    return false;
  }
  if (!igual(l, "}")) {
    char visto[300], secuencia[300];
    describe(visto, l.p, l.longitud());
    if (n != nullptr) {
      nombre_nivel(c, *n, secuencia);
      falla(c, __LINE__,
            "fundix: linea %zu, campo '%s': la secuencia anuncia %" PRIu32
            " elementos y no acaba tras ellos: se esperaba el '}' en la linea %" PRIu32
            " y hay \"%s\"",
            n->donde, secuencia, n->num, c->linea, visto);
    } else {
      falla(c, __LINE__,
            "fundix: linea %" PRIu32 ": se esperaba el '}' de una secuencia y hay \"%s\"", c->linea,
            visto);
    }
    return false;
  }
  return true;
}

void falla_valor(quibsave *c, int linea_fuente, const char *nombre, const char *tipo, Trozo v,
                 const char *detalle) {
  char visto[300];
  describe(visto, v.p, v.longitud());
  falla(c, linea_fuente, "fundix: linea %" PRIu32 ", campo '%s': se esperaba %s y hay \"%s\"%s%s",
        c->linea, nombre, tipo, visto, detalle != nullptr ? ": " : "",
        detalle != nullptr ? detalle : "");
}

namespace {

// The text of a double given by its bits at d (room for kLargoDouble
// bytes, which may all be overwritten); its length.
size_t escribe_real(uint64_t bits, uint8_t *d) {
  char *t = reinterpret_cast<char *>(d);
  if ((bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull && (bits << 12) != 0) [[unlikely]] {
    if (bits == kNanPositivo) return std::memcpy(t, "nan", 3), 3;
    if (bits == kNanNegativo) return std::memcpy(t, "-nan", 4), 4;
    static_assert(kLargoDouble > 22, "nan(0x + 16 digits + ) and the NUL fit");
    return static_cast<size_t>(std::snprintf(t, kLargoDouble, "nan(0x%016" PRIx64 ")", bits));
  }
  return escribe_double(std::bit_cast<double>(bits), t);
}

}  // namespace

void texto_double(Buffer &b, const double *v) {
  uint64_t bits;
  std::memcpy(&bits, v, sizeof bits);
  // Straight into the buffer: room for the longest form, the rest given back.
  if (uint8_t *d = b.hueco(kLargoDouble)) b.longitud -= kLargoDouble - escribe_real(bits, d);
}

void texto_doubles(Buffer &b, const double *v, size_t n) {
  // Room for a batch at once, each double with its separator; the text
  // written stays behind its room, as every double takes less than its
  // share, and the rest is given back.
  constexpr size_t kLote = 1024, kPorDouble = kLargoDouble + 2;
  for (size_t i = 0; i < n;) {
    const size_t lote = n - i < kLote ? n - i : kLote;
    if (lote * kPorDouble > kMaxRegistro - b.longitud) {
      // Near the largest record: room for each as it comes, so that the
      // batch's margin cannot refuse a record that fits.
      for (; i < n; ++i) {
        if (i > 0) b.anyade(", ", 2);
        texto_double(b, v + i);
      }
      return;
    }
    uint8_t *d = b.hueco(lote * kPorDouble);
    if (d == nullptr) return;
    uint8_t *p = d;
    for (const size_t fin = i + lote; i < fin; ++i) {
      if (i > 0) p[0] = ',', p[1] = ' ', p += 2;
      uint64_t bits;
      std::memcpy(&bits, v + i, sizeof bits);
      p += escribe_real(bits, p);
    }
    b.longitud -= static_cast<size_t>(d + lote * kPorDouble - p);
  }
}

// Whether t, lower-cased (ASCII), is palabra.
bool igual_sin_caja(const uint8_t *p, const uint8_t *e, const char *palabra) {
  size_t n = std::strlen(palabra);
  if (static_cast<size_t>(e - p) != n) return false;
  for (size_t i = 0; i < n; ++i) {
    uint8_t b = p[i];
    if (b >= 'A' && b <= 'Z') b = static_cast<uint8_t>(b - 'A' + 'a');
    if (b != static_cast<uint8_t>(palabra[i])) return false;
  }
  return true;
}

// Whether the whole number written in digits [p, e) (no sign, no point,
// no exponent) is exactly the double d, which the digits were read as.
// Below 2^64 one integer comparison tells; above, the exact decimal
// expansion of d (a 53-bit mantissa times a power of two) is compared
// with the digits.  Nothing is allocated: a double below 2^1024 has at
// most 309 digits, 35 limbs of nine.
bool entero_exacto(const uint8_t *p, const uint8_t *e, double d) {
  while (p != e && *p == '0') ++p;
  const size_t n = static_cast<size_t>(e - p);
  d = std::fabs(d);
  if (n <= 19) {
    uint64_t v = 0;
    for (const uint8_t *q = p; q != e; ++q) v = v * 10 + static_cast<uint64_t>(*q - '0');
    return d < 18446744073709551616.0 && static_cast<uint64_t>(d) == v;
  }
  constexpr size_t kMaxLimbs = 35;
  if (n > kMaxLimbs * 9) return false;
  int exp2;
  const double fraccion = std::frexp(d, &exp2);
  uint64_t m = static_cast<uint64_t>(std::ldexp(fraccion, 53));
  exp2 -= 53;  // d = m * 2^exp2, exp2 > 0 here (d >= 10^19 > 2^53)
  // The value in base 10^9, least significant limb first.
  uint32_t limbs[kMaxLimbs] = {static_cast<uint32_t>(m % 1000000000u),
                               static_cast<uint32_t>(m / 1000000000u % 1000000000u),
                               static_cast<uint32_t>(m / 1000000000000000000u)};
  size_t usados = 3;
  for (; exp2 > 0; exp2 -= 16) {
    const uint64_t factor = uint64_t{1} << (exp2 < 16 ? exp2 : 16);
    uint64_t acarreo = 0;
    for (size_t i = 0; i < usados; ++i) {
      const uint64_t t = limbs[i] * factor + acarreo;
      limbs[i] = static_cast<uint32_t>(t % 1000000000u);
      acarreo = t / 1000000000u;
    }
    while (acarreo != 0 && usados < kMaxLimbs) {
      limbs[usados++] = static_cast<uint32_t>(acarreo % 1000000000u);
      acarreo /= 1000000000u;
    }
  }
  while (usados > 1 && limbs[usados - 1] == 0) --usados;
  char decimal[kMaxLimbs * 9 + 1];
  size_t longitud =
      static_cast<size_t>(std::snprintf(decimal, sizeof decimal, "%" PRIu32, limbs[usados - 1]));
  for (size_t i = usados - 1; i-- > 0;) {
    std::snprintf(decimal + longitud, sizeof decimal - longitud, "%09" PRIu32, limbs[i]);
    longitud += 9;
  }
  return longitud == n && std::memcmp(decimal, p, n) == 0;
}

bool lee_double(Trozo v, uint64_t *r, const char **detalle) {
  const uint8_t *p = v.p, *e = v.e;
  bool negativo = p != e && *p == '-';
  const uint8_t *q = negativo ? p + 1 : p;
  // The words: inf, infinity, nan (any letter case), signed by '-' only.
  if (igual_sin_caja(q, e, "inf") || igual_sin_caja(q, e, "infinity")) {
    *r = negativo ? 0xFFF0000000000000ull : 0x7FF0000000000000ull;
    return true;
  }
  if (igual_sin_caja(q, e, "nan")) {
    *r = negativo ? kNanNegativo : kNanPositivo;
    return true;
  }
  // Any NaN by its bits: nan(0x + exactly 16 hexadecimal digits + ).
  if (!negativo && e - p == 23 && igual_sin_caja(p, p + 6, "nan(0x") && e[-1] == ')') {
    uint64_t bits = 0;
    for (int k = 6; k < 22; ++k) {
      int h = hex(p[k]);
      if (h < 0) return false;
      bits = bits << 4 | static_cast<uint64_t>(h);
    }
    // The bits must make a NaN: all exponent bits set, a mantissa not 0.
    if ((bits & 0x7FF0000000000000ull) != 0x7FF0000000000000ull || (bits << 12) == 0) {
      *detalle = "los bits no son los de un NaN";
      return false;
    }
    *r = bits;
    return true;
  }
  // A decimal number: digits, then a point and digits, then an exponent.
  if (q == e || !((*q >= '0' && *q <= '9') || *q == '.')) return false;
  const char *cp = reinterpret_cast<const char *>(p), *ce = reinterpret_cast<const char *>(e);
  double d;
  auto res = std::from_chars(cp, ce, d, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range && res.ptr == ce) {
    *detalle = "fuera de rango";
    return false;
  }
  if (res.ec != std::errc() || res.ptr != ce) return false;
  // A whole number is taken only when it is exactly a double: the writer
  // writes whole doubles in full, and an integer field read as a double
  // must not come back as another number.
  if (std::all_of(q, e, [](uint8_t b) { return b >= '0' && b <= '9'; }) &&
      !entero_exacto(q, e, d)) {
    *detalle = "fuera de rango: el entero no es exacto en un double";
    return false;
  }
  *r = std::bit_cast<uint64_t>(d);
  return true;
}

// The length of the UTF-8 form of a C1 control (U+0080 to U+009F) or of
// U+2028 / U+2029 at s, which editors may take as a line break or hide;
// 0 for anything else.
size_t control_utf8(const uint8_t *s) {
  if (s[0] == 0xC2 && s[1] >= 0x80 && s[1] <= 0x9F) return 2;
  if (s[0] == 0xE2 && s[1] == 0x80 && (s[2] == 0xA8 || s[2] == 0xA9)) return 3;
  return 0;
}

void texto_cadena(Buffer &b, const char *s) {
  b.anyade('"');
  const char *corrida = s;
  for (; *s != '\0'; ++s) {
    uint8_t c = static_cast<uint8_t>(*s);
    if (c >= 0x20 && c != '"' && c != '\\' && c < 0x7F) continue;
    size_t n = c == 0xC2 || c == 0xE2 ? control_utf8(reinterpret_cast<const uint8_t *>(s)) : 0;
    if (c >= 0x80 && n == 0) continue;
    b.anyade(corrida, static_cast<size_t>(s - corrida));
    if (n == 0) {
      escapa(b, c);
    } else {
      // The bytes of the character, each as \xHH.
      for (size_t k = 0; k < n; ++k) {
        uint8_t x = static_cast<uint8_t>(s[k]);
        char e[4] = {'\\', 'x', kHex[x >> 4], kHex[x & 15]};
        b.anyade(e, 4);
      }
      s += n - 1;
    }
    corrida = s + 1;
  }
  b.anyade(corrida, static_cast<size_t>(s - corrida));
  b.anyade('"');
}

void texto_cadena_u(Buffer &b, const qb_wchar *s) {
  b.anyade("u\"", 2);
  for (; *s != 0; ++s) {
    uint32_t c = static_cast<uint16_t>(*s);
    if (c < 0x80) {
      if (!escapa(b, c)) b.anyade(static_cast<char>(c));
      continue;
    }
    // A lone surrogate has no UTF-8 form, and a C1 control or a line or
    // paragraph separator would not show as itself: written as an escape.
    zundra_codec::Paso paso{c, 1, true};
    if (c >= 0xD800 && c <= 0xDFFF) paso = zundra_codec::utf16_paso(s, s + (s[1] != 0 ? 2 : 1));
    if (!paso.valido || c <= 0x9F || c == 0x2028 || c == 0x2029) {
      char x[6] = {'\\',        'u', kHex[c >> 12], kHex[(c >> 8) & 15], kHex[(c >> 4) & 15],
                   kHex[c & 15]};
      b.anyade(x, 6);
      continue;
    }
    char u[4];
    b.anyade(u, zundra_codec::utf8_pon(paso.punto, u));
    s += paso.largo - 1;
  }
  b.anyade('"');
}

void texto_bytes(Buffer &b, const uint8_t *d, size_t n) {
  uint8_t *o = b.hueco(2 * n + 3);
  if (o == nullptr) return;
  *o++ = 'x';
  *o++ = '"';
  for (size_t i = 0; i < n; ++i) {
    *o++ = static_cast<uint8_t>(kHex[d[i] >> 4]);
    *o++ = static_cast<uint8_t>(kHex[d[i] & 15]);
  }
  *o = '"';
}

template <typename U>
U *lee_cadena(Trozo v, const char **error) {
  constexpr bool ancha = sizeof(U) != 1;
  const uint8_t *p = cuerpo_cadena(v, ancha, error);
  if (p == nullptr) return nullptr;
  // A first pass checks the value and counts its units, a second one
  // builds the string.
  size_t n = 0;
  if (!decodifica<ancha>(
          p, v.e, [&n](uint32_t) { ++n; }, error))
    return nullptr;
  if (n > UINT32_MAX - 1) {
    *error = "cadena demasiado larga";
    return nullptr;
  }
  U *r = Cadenas<U>::crea(static_cast<uint32_t>(n));
  U trozo[256];
  uint32_t k = 0;
  decodifica<ancha>(
      p, v.e,
      [&](uint32_t c) {
        trozo[k++] = static_cast<U>(c);
        if (k == 256) {
          Cadenas<U>::anyade(&r, trozo, k);
          k = 0;
        }
      },
      error);
  if (k > 0) Cadenas<U>::anyade(&r, trozo, k);
  return r;
}

template char *lee_cadena(Trozo, const char **);
template qb_wchar *lee_cadena(Trozo, const char **);

bool lee_bytes(Trozo v, void **datos, uint32_t *longitud, const char **error) {
  if (v.longitud() < 3 || v.p[0] != 'x' || v.p[1] != '"' || v.e[-1] != '"') {
    *error = "se esperaba un bloque x\"...\" de cifras hexadecimales";
    return false;
  }
  const uint8_t *p = v.p + 2, *e = v.e - 1;
  size_t n = static_cast<size_t>(e - p);
  if (n % 2 != 0) {
    *error = "numero impar de cifras hexadecimales";
    return false;
  }
  for (const uint8_t *q = p; q < e; ++q) {
    if (hex(*q) < 0) {
      *error = "se esperaban cifras hexadecimales";
      return false;
    }
  }
  n /= 2;
  uint8_t *d = nullptr;
  if (n > 0) {
    d = static_cast<uint8_t *>(std::malloc(n));
    if (d == nullptr) {
      *error = zundra_comprueba::kMemoriaAgotada;
      return false;
    }
    for (size_t i = 0; i < n; ++i)
      d[i] = static_cast<uint8_t>(hex(p[2 * i]) * 16 + hex(p[2 * i + 1]));
  }
  *datos = d;
  *longitud = static_cast<uint32_t>(n);
  return true;
}

bool es_lista(Trozo v, bool *vacia, const char **error) {
  if (v.longitud() < 2 || v.p[0] != '[' || v.e[-1] != ']') {
    *error = "se esperaba una lista [a, b, ...]";
    return false;
  }
  const uint8_t *p = v.p + 1, *e = v.e - 1;
  recorta(p, e);
  *vacia = p == e;
  return true;
}

bool siguiente_elemento(Trozo *resto, Trozo *elemento, bool *mas) {
  const uint8_t *p = resto->p, *e = resto->e;
  const void *s = p != e ? std::memchr(p, ',', static_cast<size_t>(e - p)) : nullptr;
  *mas = s != nullptr;
  const uint8_t *f = s != nullptr ? static_cast<const uint8_t *>(s) : e;
  const uint8_t *ep = p, *ee = f;
  recorta(ep, ee);
  *elemento = {ep, ee};
  resto->p = s != nullptr ? f + 1 : e;
  return ep != ee;
}

Trozo interior_lista(Trozo v) {
  return {v.p + 1, v.e - 1};
}

}  // namespace fundix
