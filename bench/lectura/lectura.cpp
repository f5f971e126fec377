// The read loops of lectura.h, one per vector width.  Each keeps four
// independent sums so that the loads, not the additions, set the pace.
#include "lectura.h"

#include <cpuid.h>
#include <immintrin.h>

#include <cstring>

namespace bench {

namespace {

// cpuid, and whether the system saves the ymm and zmm registers.
struct Procesador {
  // Both flags start false, so an early return from detecta leaves only the 128-bit loop
  // available.
  bool v256 = false;
  bool v512 = false;
};

Procesador detecta() {
  Procesador r;
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return r;
  constexpr unsigned kOsxsave = 1u << 27, kAvx = 1u << 28;
  uint32_t xcr0 = 0;
  // xgetbv is an illegal instruction unless the system has enabled it, which the OSXSAVE bit
  // tells. Without it xcr0 stays 0 and both masks below fail.
  if ((c & kOsxsave) && (c & kAvx)) {
    uint32_t hi = 0;
    __asm__ volatile("xgetbv" : "=a"(xcr0), "=d"(hi) : "c"(0));
  }
  // 0x06 covers the xmm and ymm state; 0xE6 adds the three parts of the AVX-512 state. An xcr0 of
  // 0x07 allows ymm only, 0xE7 allows both.
  const bool ymm = (xcr0 & 0x06) == 0x06;
  const bool zmm = (xcr0 & 0xE6) == 0xE6;
  // Leaf 7 is read only if the processor reports it, since a leaf above the maximum can return
  // unrelated data.
  if (ymm && __get_cpuid_max(0, nullptr) >= 7) {
    __cpuid_count(7, 0, a, b, c, d);
    constexpr unsigned kAvx2 = 1u << 5, kAvx512f = 1u << 16;
    r.v256 = (b & kAvx2) != 0;
    r.v512 = r.v256 && zmm && (b & kAvx512f) != 0;
  }
  return r;
}

// The detection runs once, on the first call, and later calls reuse its result.
const Procesador &procesador() {
  static const Procesador p = detecta();
  return p;
}

// The attribute allows AVX-512 in this function alone, so it may be called only after hay_512
// returns true.
__attribute__((target("avx512f"))) uint64_t suma_512(const uint8_t *p, size_t n) {
  __m512i s0 = _mm512_setzero_si512(), s1 = s0, s2 = s0, s3 = s0;
  size_t i = 0;
  for (; i + 256 <= n; i += 256) {
    s0 = _mm512_add_epi64(s0, _mm512_loadu_si512(p + i));
    s1 = _mm512_add_epi64(s1, _mm512_loadu_si512(p + i + 64));
    s2 = _mm512_add_epi64(s2, _mm512_loadu_si512(p + i + 128));
    s3 = _mm512_add_epi64(s3, _mm512_loadu_si512(p + i + 192));
  }
  // Takes the blocks left after the 256-byte rounds: n = 320 gives one round and one load here.
  // Each load is a full 64 bytes, so another length would read past the end.
  for (; i < n; i += 64) s0 = _mm512_add_epi64(s0, _mm512_loadu_si512(p + i));
  // Additions wrap modulo 2^64, so their grouping does not matter and the total equals that of
  // suma_palabras.
  const __m512i s = _mm512_add_epi64(_mm512_add_epi64(s0, s1), _mm512_add_epi64(s2, s3));
  uint64_t w[8];
  _mm512_storeu_si512(w, s);
  return w[0] + w[1] + w[2] + w[3] + w[4] + w[5] + w[6] + w[7];
}

__attribute__((target("avx2"))) uint64_t suma_256(const uint8_t *p, size_t n) {
  __m256i s0 = _mm256_setzero_si256(), s1 = s0, s2 = s0, s3 = s0;
  size_t i = 0;
  for (; i + 128 <= n; i += 128) {
    s0 = _mm256_add_epi64(s0, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i)));
    s1 = _mm256_add_epi64(s1, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i + 32)));
    s2 = _mm256_add_epi64(s2, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i + 64)));
    s3 = _mm256_add_epi64(s3, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i + 96)));
  }
  for (; i < n; i += 32)
    s0 = _mm256_add_epi64(s0, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i)));
  const __m256i s = _mm256_add_epi64(_mm256_add_epi64(s0, s1), _mm256_add_epi64(s2, s3));
  uint64_t w[4];
  _mm256_storeu_si256(reinterpret_cast<__m256i *>(w), s);
  return w[0] + w[1] + w[2] + w[3];
}

// SSE2 is the baseline of every build (x86-64, and the 32-bit Windows
// build's flags).
uint64_t suma_128(const uint8_t *p, size_t n) {
  __m128i s0 = _mm_setzero_si128(), s1 = s0, s2 = s0, s3 = s0;
  size_t i = 0;
  // No tail loop is needed, because a multiple of 64 bytes is used up by whole rounds.
  for (; i + 64 <= n; i += 64) {
    s0 = _mm_add_epi64(s0, _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i)));
    s1 = _mm_add_epi64(s1, _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + 16)));
    s2 = _mm_add_epi64(s2, _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + 32)));
    s3 = _mm_add_epi64(s3, _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + 48)));
  }
  const __m128i s = _mm_add_epi64(_mm_add_epi64(s0, s1), _mm_add_epi64(s2, s3));
  uint64_t w[2];
  _mm_storeu_si128(reinterpret_cast<__m128i *>(w), s);
  return w[0] + w[1];
}

bool hay_512() {
  return procesador().v512;
}
bool hay_256() {
  return procesador().v256;
}
bool hay_128() {
  return true;
}

const AnchoLectura k512{"512", hay_512, suma_512};
const AnchoLectura k256{"256", hay_256, suma_256};
const AnchoLectura k128{"128", hay_128, suma_128};

}  // namespace

// The order matters: ancho_lectura returns the first entry whose hay is true.
const AnchoLectura *const kAnchosLectura[] = {&k512, &k256, &k128};
const size_t kNumAnchosLectura = sizeof kAnchosLectura / sizeof kAnchosLectura[0];

const AnchoLectura &ancho_lectura() {
  for (const AnchoLectura *a : kAnchosLectura)
    if (a->hay()) return *a;
  return k128;
}

uint64_t suma_palabras(const uint8_t *datos, size_t num) {
  uint64_t s = 0;
  for (size_t i = 0; i + 8 <= num; i += 8) {
    uint64_t w;
    // memcpy reads the word without requiring datos to be aligned. Bytes beyond the last whole
    // word are not added: num = 20 sums the words at 0 and 8.
    std::memcpy(&w, datos + i, 8);
    s += w;
  }
  return s;
}

}  // namespace bench
