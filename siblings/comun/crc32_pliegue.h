// crc32_pliegue.h - the CRC-32 folding loop, one template over the vector
// width, included by the vector paths' sources (crc32_128.cpp,
// crc32_256.cpp, crc32_512.cpp), each compiled for its instruction set.
//
// The message is read as a row of 128-bit lanes.  The loop keeps N vectors
// of the message in flight; each lane is multiplied by x^D mod P, carrying
// it D bits forward (D being the bytes in flight), and added into the data
// found there.  At the end the N vectors are folded into one, its lanes
// into one 128-bit remainder, the last whole 16-byte blocks into that, and
// the remainder is reduced to 32 bits by Barrett reduction; the last bytes
// go through the tables.  The copying form stores each vector as it loads
// it.
//
// Everything here has internal linkage: each including source gets its
// own copy compiled with its own instructions, and nothing compiled for a
// wider set can be picked up by code that runs on a narrower one.  Only
// <immintrin.h> and headers without inline code are included.
#ifndef ZUNDRA_CRC32_PLIEGUE_H
#define ZUNDRA_CRC32_PLIEGUE_H

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "crc32_vias.h"

namespace zundra_crc32 {
namespace {

// ---- the constants, computed at compile time --------------------------------

// x^e mod P in the polynomial's own bit order.
constexpr uint64_t potencia(unsigned e) {
  uint64_t r = 1;
  for (unsigned i = 0; i < e; ++i) {
    r <<= 1;
    if (r & 0x100000000ull) r ^= 0x104C11DB7ull;
  }
  return r;
}

constexpr uint64_t refleja32(uint64_t v) {
  uint64_t r = 0;
  for (int i = 0; i < 32; ++i) r |= ((v >> i) & 1) << (31 - i);
  return r;
}

// A folding constant as the reflected multiplication wants it: x^e mod P
// reflected and shifted left one bit (33 bits).
constexpr uint64_t K(unsigned e) {
  return refleja32(potencia(e)) << 1;
}

// Folding a 128-bit lane D bits forward: its low half (the earlier bytes)
// is multiplied by K(D + 32), its high half by K(D - 32).
template <unsigned D>
struct Pliegue {
  static_assert(D >= 128 && D % 128 == 0, "lanes move by whole lanes");
  static constexpr long long bajo = static_cast<long long>(K(D + 32));
  static constexpr long long alto = static_cast<long long>(K(D - 32));
};

static_assert(K(544) == 0x154442bd4ull && K(480) == 0x1c6e41596ull, "fold by 512 bits");
static_assert(K(160) == 0x1751997d0ull && K(96) == 0x0ccaa009eull, "fold by 128 bits");

constexpr long long kK64 = static_cast<long long>(K(64));  // 96 to 64 bits
constexpr long long kPPrima = 0x1DB710641ll;               // P reflected, 33 bits
constexpr long long kMu = 0x1F7011641ll;                   // floor(x^64 / P) reflected

#define ZUNDRA_CRC_EN_LINEA __attribute__((always_inline)) inline
// Loops over the vectors in flight are unrolled so that they stay in registers.
#define ZUNDRA_CRC_DESPLIEGA _Pragma("GCC unroll 16")

// ---- the vectors --------------------------------------------------------------

// A vector of the message: loads, stores and additions (xor) written once
// for every width; the width's carry-less product P::en<I>, which
// multiplies the low (I = 0x00) or high (0x11) 64-bit halves of each lane,
// comes from its source.
template <class P>
struct Vector {
  using T = typename P::T;
  static constexpr size_t kBytes = sizeof(T);
  static constexpr size_t kCarriles = kBytes / 16;

  static ZUNDRA_CRC_EN_LINEA T carga(const uint8_t *p) {
    T v;
    __builtin_memcpy(&v, p, kBytes);
    return v;
  }
  static ZUNDRA_CRC_EN_LINEA void guarda(uint8_t *d, T v) { __builtin_memcpy(d, &v, kBytes); }
  // x carried forward by the constant k, plus v.
  static ZUNDRA_CRC_EN_LINEA T pliega_suma(T x, T k, T v) {
    return P::template en<0x00>(x, k) ^ P::template en<0x11>(x, k) ^ v;
  }
  // The constant that carries every lane D bits forward.
  template <unsigned D>
  static ZUNDRA_CRC_EN_LINEA T constante() {
    T k{};
    for (size_t i = 0; i < 2 * kCarriles; i += 2) {
      k[i] = Pliegue<D>::bajo;
      k[i + 1] = Pliegue<D>::alto;
    }
    return k;
  }
  // The state added into the first 32 bits of the message.
  static ZUNDRA_CRC_EN_LINEA T con_estado(T v, uint32_t estado) {
    T e{};
    e[0] = estado;
    return v ^ e;
  }
  // The lanes folded into one, each 128 bits onto the next.
  static ZUNDRA_CRC_EN_LINEA __m128i a_128(T v);
};

// The carry-less product on B-byte vectors; only the width that a source
// uses is compiled there.
template <size_t B>
struct Producto {
  typedef long long T __attribute__((vector_size(B)));
  template <int I>
  static ZUNDRA_CRC_EN_LINEA T en(T a, T b) {
    if constexpr (B == 16) {
      return reinterpret_cast<T>(
          _mm_clmulepi64_si128(reinterpret_cast<__m128i>(a), reinterpret_cast<__m128i>(b), I));
    } else if constexpr (B == 32) {
      return reinterpret_cast<T>(
          _mm256_clmulepi64_epi128(reinterpret_cast<__m256i>(a), reinterpret_cast<__m256i>(b), I));
    } else {
      static_assert(B == 64, "128-, 256- or 512-bit vectors");
      return reinterpret_cast<T>(
          _mm512_clmulepi64_epi128(reinterpret_cast<__m512i>(a), reinterpret_cast<__m512i>(b), I));
    }
  }
};
using V128 = Vector<Producto<16>>;

template <class P>
ZUNDRA_CRC_EN_LINEA __m128i Vector<P>::a_128(T v) {
  V128::T x;
  __builtin_memcpy(&x, &v, 16);
  for (size_t i = 1; i < kCarriles; ++i) {
    V128::T carril;
    __builtin_memcpy(&carril, reinterpret_cast<const uint8_t *>(&v) + 16 * i, 16);
    x = V128::pliega_suma(x, V128::constante<128>(), carril);
  }
  return reinterpret_cast<__m128i>(x);
}

// The state of the message whose remainder so far is the 128 bits of x.
ZUNDRA_CRC_EN_LINEA uint32_t reduce(__m128i x) {
  const __m128i mascara = _mm_setr_epi32(-1, 0, -1, 0);
  // 128 to 96 bits: the low half times x^96, added to the high half.
  __m128i t = _mm_clmulepi64_si128(x, _mm_set_epi64x(Pliegue<128>::alto, Pliegue<128>::bajo), 0x10);
  x = _mm_xor_si128(_mm_srli_si128(x, 8), t);
  // 96 to 64 bits.
  t = _mm_srli_si128(x, 4);
  x = _mm_clmulepi64_si128(_mm_and_si128(x, mascara), _mm_set_epi64x(0, kK64), 0x00);
  x = _mm_xor_si128(x, t);
  // Barrett reduction to 32 bits.
  const __m128i poli = _mm_set_epi64x(kMu, kPPrima);
  t = _mm_clmulepi64_si128(_mm_and_si128(x, mascara), poli, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, mascara), poli, 0x00);
  return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x, t), 1));
}

// Loads a vector, storing it to d when copying.
template <class V, bool kCopia>
ZUNDRA_CRC_EN_LINEA typename V::T lee(uint8_t *d, const uint8_t *p) {
  const typename V::T v = V::carga(p);
  if constexpr (kCopia) V::guarda(d, v);
  return v;
}

// Folds the remaining 16-byte blocks into x one at a time, reduces, and
// finishes the last bytes by table.
template <bool kCopia>
ZUNDRA_CRC_EN_LINEA uint32_t termina(__m128i r, uint8_t *d, const uint8_t *p, size_t n) {
  const V128::T k = V128::constante<128>();
  V128::T x = reinterpret_cast<V128::T>(r);
  while (n >= 16) {
    x = V128::pliega_suma(x, k, lee<V128, kCopia>(d, p));
    p += 16;
    d += 16;
    n -= 16;
  }
  const uint32_t estado = reduce(reinterpret_cast<__m128i>(x));
  if constexpr (kCopia) {
    return copia_por_tablas(estado, d, p, n);
  } else {
    return por_tablas(estado, p, n);
  }
}

// Folds the 2H vectors at a, consecutive in the message, into the last:
// the earlier half onto the later half, H vectors forward, then again.
template <class V, int H>
ZUNDRA_CRC_EN_LINEA void junta(typename V::T *a) {
  const typename V::T k = V::template constante<8 * H * sizeof(typename V::T)>();
  ZUNDRA_CRC_DESPLIEGA
  for (int i = 0; i < H; ++i) a[i + H] = V::pliega_suma(a[i], k, a[i + H]);
  if constexpr (H > 1) junta<V, H / 2>(a + H);
}

// ---- the loop -----------------------------------------------------------------

// The register state after the n bytes at p, from estado, with N vectors of
// type V in flight (N a power of two); when copying, the bytes are also
// stored at d.  Inputs too short for the tables to lose go through them.
template <class V, int N, bool kCopia>
ZUNDRA_CRC_EN_LINEA uint32_t pliega(uint32_t estado, uint8_t *d, const uint8_t *p, size_t n) {
  using T = typename V::T;
  constexpr size_t B = sizeof(T);
  static_assert(N >= 2 && (N & (N - 1)) == 0, "a power of two of vectors in flight");
  if (n < 64) {
    if constexpr (kCopia) {
      return copia_por_tablas(estado, d, p, n);
    } else {
      return por_tablas(estado, p, n);
    }
  }
  static_assert(B <= 64, "at least one vector in what the tables leave");
  T y;
  if (n < N * B) {
    y = V::con_estado(lee<V, kCopia>(d, p), estado);
    p += B;
    d += B;
    n -= B;
  } else {
    T a[N];
    ZUNDRA_CRC_DESPLIEGA
    for (int i = 0; i < N; ++i) a[i] = lee<V, kCopia>(d + B * i, p + B * i);
    a[0] = V::con_estado(a[0], estado);
    p += N * B;
    d += N * B;
    n -= N * B;
    const T k = V::template constante<8 * N * B>();
    while (n >= N * B) {
      ZUNDRA_CRC_DESPLIEGA
      for (int i = 0; i < N; ++i)
        a[i] = V::pliega_suma(a[i], k, lee<V, kCopia>(d + B * i, p + B * i));
      p += N * B;
      d += N * B;
      n -= N * B;
    }
    junta<V, N / 2>(a);
    y = a[N - 1];
  }
  const T k1 = V::template constante<8 * B>();
  while (n >= B) {
    y = V::pliega_suma(y, k1, lee<V, kCopia>(d, p));
    p += B;
    d += B;
    n -= B;
  }
  return termina<kCopia>(V::a_128(y), d, p, n);
}

// Vectors in flight: x86-64 has 16 vector registers (32 with AVX-512),
// i386 8 (where the widest loop keeps four accumulators, the constant and
// two products).
constexpr int kEnVuelo = sizeof(void *) == 8 ? 8 : 4;

template <class V>
uint32_t calcula_por(uint32_t estado, const uint8_t *p, size_t n) {
  // Nothing is stored when not copying: d only keeps pace with p.
  return pliega<V, kEnVuelo, false>(estado, const_cast<uint8_t *>(p), p, n);
}

template <class V>
uint32_t copia_por(uint32_t estado, uint8_t *d, const uint8_t *p, size_t n) {
  return pliega<V, kEnVuelo, true>(estado, d, p, n);
}

// The path of vectors V.
template <class V>
constexpr Via via_de(const char *nombre, bool (*hay)()) {
  return Via{nombre, hay, calcula_por<V>, copia_por<V>};
}

}  // namespace
}  // namespace zundra_crc32

#endif
