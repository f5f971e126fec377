// verbix_interno.h - what the verbix units share: the location of reports, the
// precondition check and the escaping of string literals.
#ifndef VERBIX_INTERNO_H
#define VERBIX_INTERNO_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "codec.h"
#include "comprueba.h"
#include "lee_en_bloques.h"

namespace verbix {

inline constexpr const char kUbicacion[] = "verbix";

// ---- escaping ------------------------------------------------------------
//
// Every character is written as printable ASCII: " and \ with a backslash,
// the seven control characters that C names by a letter by that letter,
// every other unit below 0x20, 0x7F and (narrow) every byte from 0x80 up
// as a three-digit octal escape, and a "?" right after a "?" as "\?" so
// that no trigraph can form.  Wide literals name U+00A0 and up by
// universal character names.

// The escape of each byte (the "?" rule aside): its length and text.
struct Escape {
  uint8_t longitud = 0;
  char texto[4] = {};
};

struct TablaEscapes {
  Escape e[256];
  constexpr TablaEscapes() : e() {
    for (int c = 0; c < 256; ++c) {
      Escape &x = e[c];
      char letra = 0;
      switch (c) {
        case '\a':
          letra = 'a';
          break;
        case '\b':
          letra = 'b';
          break;
        case '\f':
          letra = 'f';
          break;
        case '\n':
          letra = 'n';
          break;
        case '\r':
          letra = 'r';
          break;
        case '\t':
          letra = 't';
          break;
        case '\v':
          letra = 'v';
          break;
        case '"':
          letra = '"';
          break;
        case '\\':
          letra = '\\';
          break;
        default:
          break;
      }
      if (letra != 0) {
        x.longitud = 2;
        x.texto[0] = '\\';
        x.texto[1] = letra;
      } else if (c >= 0x20 && c < 0x7F) {
        x.longitud = 1;
        x.texto[0] = static_cast<char>(c);
      } else {
        x.longitud = 4;
        x.texto[0] = '\\';
        x.texto[1] = static_cast<char>('0' + ((c >> 6) & 7));
        x.texto[2] = static_cast<char>('0' + ((c >> 3) & 7));
        x.texto[3] = static_cast<char>('0' + (c & 7));
      }
    }
  }
};

inline constexpr TablaEscapes kEscapes{};

// Whether the byte c is written as itself, with nothing around it ("?"
// aside, which a second "?" turns into an escape: it counts as not plain).
constexpr bool es_llano(unsigned char c) {
  return kEscapes.e[c].longitud == 1 && c != '?';
}

// The shape of the plain bytes, read from the table, that the word and
// vector tests below check for: every plain byte lies in [desde, hasta),
// and the bytes of that range that are not plain are the few of raros.
// The tests need the NUL and every byte from 0x80 up not plain (a signed
// compare takes those with the bytes below desde).
struct FormaLlanos {
  unsigned desde = 256, hasta = 0;
  unsigned char raros[8] = {};
  size_t num_raros = 0;
  bool valida = true;
  constexpr FormaLlanos() {
    for (unsigned c = 0; c < 256; ++c) {
      if (!es_llano(static_cast<unsigned char>(c))) continue;
      if (desde == 256) desde = c;
      hasta = c + 1;
    }
    for (unsigned c = desde; c < hasta; ++c) {
      if (es_llano(static_cast<unsigned char>(c))) continue;
      if (num_raros == sizeof raros) valida = false;
      if (num_raros < sizeof raros) raros[num_raros++] = static_cast<unsigned char>(c);
    }
    valida = valida && desde >= 1 && hasta <= 0x80 && desde < hasta;
  }
};

inline constexpr FormaLlanos kLlanos{};
static_assert(kLlanos.valida,
              "the plain bytes must be one range of ASCII, the NUL out, "
              "with at most eight bytes inside it to escape");

// Nonzero when some byte of the word x is not plain.  Each test is exact
// for the word as a whole (whether some byte matches), which is all that
// is asked of it: a borrow or carry out of a matching byte may mark the
// byte above, never a word without a match.
constexpr uint64_t no_llanos_8(uint64_t x) {
  constexpr uint64_t uno = 0x0101010101010101ull, alto = 0x8080808080808080ull;
  auto hay_cero = [](uint64_t y) { return (y - uno) & ~y & alto; };
  uint64_t m = ((x - uno * kLlanos.desde) & ~x & alto)               // a byte below desde
               | ((x | (x + uno * (0x80 - kLlanos.hasta))) & alto);  // hasta and up
  for (size_t k = 0; k < kLlanos.num_raros; ++k) m |= hay_cero(x ^ (uno * kLlanos.raros[k]));
  return m;
}

#if defined(__SSE2__)
// The bits of the bytes of v that are not plain.
inline unsigned no_llanos_16(__m128i v) {
  // Signed bytes: below desde also takes 0x80 and up.
  __m128i m = _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(kLlanos.desde))),
                           _mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(kLlanos.hasta - 1))));
  for (size_t k = 0; k < kLlanos.num_raros; ++k) {
    m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(kLlanos.raros[k]))));
  }
  return static_cast<unsigned>(_mm_movemask_epi8(m));
}
#endif

// The end of the run of plain bytes that starts at t[i], within t[0..n):
// the index of the first byte that is not plain, or n.  Plain text makes
// up most of what generators quote, so runs are found a word or a vector
// at a time and copied whole.
inline size_t fin_de_llanos(const unsigned char *t, size_t i, size_t n) {
#if defined(__SSE2__)
  while (n - i >= 16) {
    const unsigned bits = no_llanos_16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(t + i)));
    if (bits != 0) return i + static_cast<size_t>(__builtin_ctz(bits));
    i += 16;
  }
#else
  while (n - i >= 8) {
    uint64_t x;
    std::memcpy(&x, t + i, sizeof x);
    if (no_llanos_8(x) != 0) break;
    i += 8;
  }
#endif
  while (i < n && es_llano(t[i])) ++i;
  return i;
}

// Length of the narrow literal of the n bytes at t, quotes included.
inline size_t longitud_literal(const unsigned char *t, size_t n) {
  size_t total = 2;
  bool tras_interrogacion = false;
  size_t i = 0;
  while (i < n) {
    if (es_llano(t[i])) {
      const size_t j = fin_de_llanos(t, i, n);
      total += j - i;
      tras_interrogacion = false;
      if ((i = j) == n) break;
    }
    const unsigned char c = t[i++];
    total += kEscapes.e[c].longitud;
    const bool interrogacion = c == '?';
    total += interrogacion && tras_interrogacion;
    tras_interrogacion = interrogacion;
  }
  return total;
}

// Writes the escape of the unit c (below 0x100) into out; returns its
// length.  tras_interrogacion: the previous unit was a "?".
inline size_t escapa_byte(unsigned c, bool tras_interrogacion, char *out) {
  if (c == '?' && tras_interrogacion) {
    out[0] = '\\', out[1] = '?';
    return 2;
  }
  // Exactly the escape's bytes: out may have no more room.
  const Escape &x = kEscapes.e[c];
  out[0] = x.texto[0];
  if (x.longitud == 1) return 1;
  out[1] = x.texto[1];
  if (x.longitud == 2) return 2;
  out[2] = x.texto[2];
  out[3] = x.texto[3];
  return 4;
}

// Writes the narrow literal of the n bytes at t at out, which has room for
// longitud_literal(t, n) bytes: runs of plain bytes as they stand, every
// other byte as its escape.  Returns the end of what it wrote.
inline char *escribe_literal(const unsigned char *t, size_t n, char *out) {
  *out++ = '"';
  bool tras_interrogacion = false;
  size_t i = 0;
  while (i < n) {
    // Escapes often come in groups (the bytes of one character): the
    // search for a run starts only at a plain byte.
    if (es_llano(t[i])) {
      const size_t j = fin_de_llanos(t, i, n);
      std::memcpy(out, t + i, j - i);
      out += j - i;
      tras_interrogacion = false;
      if ((i = j) == n) break;
    }
    const unsigned char c = t[i++];
    out += escapa_byte(c, tras_interrogacion, out);
    tras_interrogacion = c == '?';
  }
  *out++ = '"';
  return out;
}

// Copies n bytes from origen to destino (which do not overlap) in blocks
// of 16, the last one overlapping the one before: for the short copies of
// literals, which a plain memcpy of unknown length compiles to a string
// instruction that is slow to start.
inline void copia_corta(char *destino, const void *origen, size_t n) {
  const auto *o = static_cast<const unsigned char *>(origen);
#if defined(__SSE2__)
  if (n >= 16) {
    for (size_t i = 0; i + 16 < n; i += 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i *>(destino + i),
                       _mm_loadu_si128(reinterpret_cast<const __m128i *>(o + i)));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i *>(destino + n - 16),
                     _mm_loadu_si128(reinterpret_cast<const __m128i *>(o + n - 16)));
    return;
  }
#endif
  for (size_t i = 0; i < n; ++i) destino[i] = static_cast<char>(o[i]);
}

#if defined(__SSE2__)
// Whether the 16 bytes from p stay within the page of p.
inline bool en_su_pagina(const unsigned char *p) {
  return (reinterpret_cast<uintptr_t>(p) & 4095) <= 4096 - 16;
}
#endif

// Takes the byte c (not the NUL) on its own for recorre_corto: a "?" by
// the "?" rule, any other as its escape (a plain byte as itself).
// *tras_interrogacion: the byte before was a "?"; then, whether c is.
template <class Destino>
inline void toma_byte(unsigned char c, bool *tras_interrogacion, Destino &destino) {
  if (c == '?') {
    destino.interrogacion(*tras_interrogacion);
    *tras_interrogacion = true;
  } else {
    destino.escape(c);
    *tras_interrogacion = false;
  }
}

// The walk over a short NUL-terminated text that measures its narrow
// literal (Medida) or writes it (Escritura): true when t has at most
// limite bytes, *n then getting its length.  The text goes in blocks of 16
// bytes, one after the other.  A plain block is taken whole; in any other
// the mask of its bytes that are not plain leads from one to the next,
// the plain run before each taken whole as the 16 bytes from its start,
// and the walk ends at the bit of the NUL.  A block is read whole (and a
// run from its start) only where the 16 bytes stay within the page of
// their first byte, which is one of the text's, so that the bytes read
// past the NUL can never fault (they are not used); the sanitizers are
// told they are read on purpose.  A block that crosses a page, and every
// block without SSE2, goes byte by byte.
template <class Destino>
ZUNDRA_LEE_EN_BLOQUES inline bool recorre_corto(const unsigned char *t, size_t limite,
                                                Destino &destino, size_t *n) {
  bool tras_interrogacion = false;
  for (size_t i = 0; i <= limite; i += 16) {
#if defined(__SSE2__)
    if (en_su_pagina(t + i)) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t + i));
      unsigned bits = no_llanos_16(v);  // the NUL is not plain either
      size_t j = i;                     // the start of the run before the next bit
      for (;;) {
        // The next bit, or the end of the block when none is left.
        const size_t k = bits != 0 ? i + static_cast<size_t>(__builtin_ctz(bits)) : i + 16;
        if (k > j) {
          if (en_su_pagina(t + j)) {
            destino.llanos(_mm_loadu_si128(reinterpret_cast<const __m128i *>(t + j)), k - j);
          } else {
            for (size_t m = j; m < k; ++m) destino.escape(t[m]);
          }
          tras_interrogacion = false;
        }
        if (bits == 0) break;
        if (t[k] == '\0') {
          *n = k;
          return k <= limite;
        }
        toma_byte(t[k], &tras_interrogacion, destino);
        j = k + 1;
        bits &= bits - 1;
      }
      continue;
    }
#endif
    for (size_t j = i; j < i + 16; ++j) {
      const unsigned char c = t[j];
      if (c == '\0') {
        *n = j;
        return j <= limite;
      }
      toma_byte(c, &tras_interrogacion, destino);
    }
  }
  return false;
}

// Adds up the length of a literal, quotes included.
struct Medida {
  size_t total = 2;
#if defined(__SSE2__)
  void llanos(__m128i, size_t largo) {
    total += largo;
  }
#endif
  void interrogacion(bool tras_interrogacion) {
    total += 1 + tras_interrogacion;
  }
  void escape(unsigned char c) {
    total += kEscapes.e[c].longitud;
  }
};

// Writes a literal's text at out, each piece stored whole and the pointer
// moved by the part of it that counts: a plain run (the first largo bytes
// of v) as the 16 bytes of v, an escape as the four bytes of its table
// entry.  out needs kHolguraCorto bytes of room past the literal.
struct Escritura {
  char *out;
#if defined(__SSE2__)
  void llanos(__m128i v, size_t largo) {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), v);
    out += largo;
  }
#endif
  void interrogacion(bool tras_interrogacion) {
    if (tras_interrogacion) *out++ = '\\';
    *out++ = '?';
  }
  void escape(unsigned char c) {
    const Escape &x = kEscapes.e[c];
    std::memcpy(out, x.texto, 4);
    out += x.longitud;
  }
};

// Room that escribe_literal_corto needs past the end of the literal it
// writes: a plain run is stored as sixteen bytes whatever its length (one
// at least), so the last one may reach 15 bytes past its end, where the
// closing quote takes the first.  (An escape reaches 3 bytes past its.)
inline constexpr size_t kHolguraCorto = 14;

// The length of the narrow literal of the NUL-terminated t, quotes
// included, when t has at most limite bytes (*n then gets its length);
// else SIZE_MAX.
inline size_t longitud_literal_corto(const unsigned char *t, size_t limite, size_t *n) {
  Medida medida;
  return recorre_corto(t, limite, medida, n) ? medida.total : SIZE_MAX;
}

// escribe_literal for a short NUL-terminated text: when t has at most
// limite bytes, writes its narrow literal at out, which has room for it
// and kHolguraCorto bytes more, and returns the end of what it wrote; else
// returns NULL.
inline char *escribe_literal_corto(const unsigned char *t, size_t limite, char *out) {
  *out++ = '"';
  Escritura escritura{out};
  size_t n = 0;
  if (!recorre_corto(t, limite, escritura, &n)) return nullptr;
  *escritura.out++ = '"';
  return escritura.out;
}

// Wide text as code points, by the siblings' codec: a surrogate pair is
// one point, a lone surrogate (which no universal character name may
// name) is U+FFFD.  Gives the point that starts at w[*i], *i moved to its
// last unit.
inline uint32_t punto(const qb_wchar *w, size_t *i) {
  const qb_wchar *p = w + *i;
  const zundra_codec::Paso paso = zundra_codec::utf16_paso(p, p + (p[1] != 0 ? 2 : 1));
  *i += paso.largo - 1;
  return paso.punto;
}

// Length of the escape of the code point c.
inline size_t longitud_punto(uint32_t c, bool tras_interrogacion) {
  if (c < 0xA0) return kEscapes.e[c].longitud + (c == '?' && tras_interrogacion);
  return c < 0x10000 ? 6 : 10;
}

// Writes the escape of the code point c into out; returns its length.
inline size_t escapa_punto(uint32_t c, bool tras_interrogacion, char *out) {
  if (c < 0xA0) return escapa_byte(c, tras_interrogacion, out);
  static constexpr char kHex[] = "0123456789ABCDEF";
  int cifras = c < 0x10000 ? 4 : 8;
  out[0] = '\\';
  out[1] = cifras == 4 ? 'u' : 'U';
  for (int k = 0; k < cifras; ++k) out[2 + k] = kHex[(c >> (4 * (cifras - 1 - k))) & 0xF];
  return 2 + static_cast<size_t>(cifras);
}

// Length of the wide literal of the NUL-terminated w, L"" included.
template <class Unidad>
inline size_t longitud_ancho(const Unidad *w) {
  size_t total = 3;
  bool tras_interrogacion = false;
  for (size_t i = 0; w[i] != 0; ++i) {
    const uint32_t c = punto(w, &i);
    total += longitud_punto(c, tras_interrogacion);
    tras_interrogacion = c == '?';
  }
  return total;
}

// Writes the wide literal of w at out (room for longitud_ancho(w)
// bytes): plain ASCII units as they stand, every other point as its
// escape.  Returns the end of what it wrote.
template <class Unidad>
inline char *escribe_ancho(const Unidad *w, char *out) {
  *out++ = 'L';
  *out++ = '"';
  bool tras_interrogacion = false;
  for (size_t i = 0; w[i] != 0; ++i) {
    const uint32_t u = static_cast<uint16_t>(w[i]);
    if (u < 0x80 && es_llano(static_cast<unsigned char>(u))) {
      *out++ = static_cast<char>(u);
      tras_interrogacion = false;
      continue;
    }
    const uint32_t c = punto(w, &i);
    out += escapa_punto(c, tras_interrogacion, out);
    tras_interrogacion = c == '?';
  }
  *out++ = '"';
  return out;
}

}  // namespace verbix

#endif
