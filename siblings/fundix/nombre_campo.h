// nombre_campo.h - the check of a field name, a block of bytes at a time.
#ifndef FUNDIX_NOMBRE_CAMPO_H
#define FUNDIX_NOMBRE_CAMPO_H

#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lee_en_bloques.h"

namespace fundix {

// Field names are checked a block at a time: 16 bytes with SSE2, 8 in a
// 64-bit word elsewhere.  A block is read only when every byte before it
// is a name's byte, and never across a page that the string does not
// reach (an unaligned block only when it stays in its page, else the
// aligned one that holds its first byte), so it may read past the
// terminator, never past the page: the sanitizers are told not to check
// those loads.
#define FUNDIX_LEE_BLOQUES ZUNDRA_LEE_EN_BLOQUES inline

#if defined(__SSE2__)
// Bit i set for each byte i of the block that a name may hold: ASCII
// letters, digits, '_', '.' and '-'.  x lies in [lo, hi] when x + (0x80 -
// lo), as a signed byte, is below hi - lo + 1 - 0x80; a letter in either
// case is a lower-case one with bit 5 set.
inline unsigned bytes_de_nombre(__m128i v) {
  auto entre = [](__m128i x, int lo, int hi) {
    __m128i t = _mm_add_epi8(x, _mm_set1_epi8(static_cast<char>(0x80 - lo)));
    return _mm_cmplt_epi8(t, _mm_set1_epi8(static_cast<char>(hi - lo + 1 - 0x80)));
  };
  __m128i validos = _mm_or_si128(
      _mm_or_si128(entre(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z'), entre(v, '0', '9')),
      _mm_or_si128(entre(v, '-', '.'), _mm_cmpeq_epi8(v, _mm_set1_epi8('_'))));
  return static_cast<unsigned>(_mm_movemask_epi8(validos));
}
#else
inline constexpr uint64_t k01 = 0x0101010101010101u;
inline constexpr uint64_t k7F = 0x7F7F7F7F7F7F7F7Fu;
inline constexpr uint64_t k80 = 0x8080808080808080u;

// Bit 7 of each byte of v (each below 0x80) whose value lies in [lo, hi]:
// v + (0x80 - lo) reaches bit 7 from lo up, v + (0x7F - hi) up to hi does
// not; no sum carries into the next byte.
constexpr uint64_t entre(uint64_t v, uint8_t lo, uint8_t hi) {
  return (v + k01 * (0x80u - lo)) & ~(v + k01 * (0x7Fu - hi)) & k80;
}

// Bit 7 of each byte of w that a name may hold.
constexpr uint64_t bytes_de_nombre(uint64_t w) {
  uint64_t b = w & k7F;
  uint64_t validos = entre(b | k01 * 0x20u, 'a', 'z') | entre(b, '0', '9') | entre(b, '-', '.') |
                     entre(b, '_', '_');
  return validos & ~w;  // a byte of 0x80 or more is none of them
}

static_assert(bytes_de_nombre(0x2F2E2D5F5A41617Au) == 0x0080808080808080u);
static_assert(bytes_de_nombre(0x005B40603A39302Fu) == 0x0000000000808000u);
static_assert(bytes_de_nombre(0xE1C1FF7B7E205E00u) == 0);
#endif

// The length of a valid field name (1 to 255 bytes of ASCII letters,
// digits, '_', '.', '-'), or 0 for an invalid one.
FUNDIX_LEE_BLOQUES size_t longitud_nombre(const char *nombre) {
#if defined(__SSE2__)
  constexpr size_t kAncho = 16, kPagina = 4096;
  const char *p = nombre;
  for (size_t n = 0; n < 256;) {
    uintptr_t dir = reinterpret_cast<uintptr_t>(p);
    size_t desfase = (dir & (kPagina - 1)) <= kPagina - kAncho ? 0 : dir & (kAncho - 1);
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p - desfase));
    unsigned otros = (~bytes_de_nombre(v) & 0xFFFFu) >> desfase;
    if (otros != 0) {
      unsigned i = static_cast<unsigned>(std::countr_zero(otros));
      unsigned ceros =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
      n += i;
      return n > 0 && n <= 255 && ((ceros >> (desfase + i)) & 1u) != 0 ? n : 0;
    }
    n += kAncho - desfase;
    p += kAncho - desfase;
  }
#else
  using Palabra [[gnu::may_alias, gnu::aligned(8)]] = uint64_t;
  constexpr size_t kAncho = 8;
  uintptr_t dir = reinterpret_cast<uintptr_t>(nombre);
  size_t desfase = dir & (kAncho - 1);
  const Palabra *p = reinterpret_cast<const Palabra *>(dir - desfase);
  uint64_t delante = desfase == 0 ? 0 : (~uint64_t{0} >> (64 - 8 * desfase)) & k80;
  for (size_t base = 0; base < 256 + kAncho; base += kAncho, ++p, delante = 0) {
    uint64_t w = *p;
    uint64_t otros = ~(bytes_de_nombre(w) | delante) & k80;
    if (otros == 0) continue;
    unsigned i = static_cast<unsigned>(std::countr_zero(otros)) / 8;
    size_t n = base + i - desfase;
    return n > 0 && n <= 255 && ((w >> (8 * i)) & 0xFFu) == 0 ? n : 0;
  }
#endif
  return 0;
}

}  // namespace fundix

#endif
