// crc32.cpp - the standard CRC-32 (zlib's: polynomial 0x04C11DB7
// reflected, initial and final complement).
//
// Three implementations, the fastest one that the processor runs being
// chosen on the first call:
//  - slicing-by-8 tables, on any processor, and for short inputs and tails;
//  - folding with carry-less multiplication (PCLMULQDQ) on 128-bit vectors;
//  - the same folding on 256-bit vectors (VPCLMULQDQ with AVX2).
// The folding keeps several vectors of the message in flight, multiplies
// each by x^D mod P to carry it D bits forward and adds it into the data
// found there; at the end the vectors are folded into one 128-bit
// remainder, reduced to 32 bits by Barrett reduction.  Only the vector
// functions carry target attributes, so the rest of the library builds
// without special flags.
#include "crc32.h"

#include <cstring>

#include "crc32_vias.h"

#if defined(__x86_64__) || defined(__i386__)
#define QUIBIO_CRC_X86 1
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace zundra_crc32 {

namespace {

constexpr uint32_t kPolinomioReflejado = 0xEDB88320u;

// The eight tables of slicing-by-8: t[0] is the classic byte table, and
// t[k][b] is the state after byte b followed by k zero bytes.
struct Tablas {
  uint32_t t[8][256];
};

constexpr Tablas genera_tablas() {
  Tablas r{};
  for (uint32_t b = 0; b < 256; ++b) {
    uint32_t c = b;
    for (int i = 0; i < 8; ++i) c = (c & 1) ? (c >> 1) ^ kPolinomioReflejado : c >> 1;
    r.t[0][b] = c;
  }
  for (int k = 1; k < 8; ++k) {
    for (uint32_t b = 0; b < 256; ++b) {
      uint32_t c = r.t[k - 1][b];
      r.t[k][b] = (c >> 8) ^ r.t[0][c & 0xFF];
    }
  }
  return r;
}

constexpr Tablas kTablas = genera_tablas();

// Little-endian 32-bit load; the compiler makes it one load.
inline uint32_t le32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

uint32_t por_tablas(uint32_t c, const uint8_t *p, size_t n) {
  const auto &t = kTablas.t;
  while (n >= 8) {
    uint32_t a = le32(p) ^ c;
    uint32_t b = le32(p + 4);
    c = t[7][a & 0xFF] ^ t[6][(a >> 8) & 0xFF] ^ t[5][(a >> 16) & 0xFF] ^ t[4][a >> 24] ^
        t[3][b & 0xFF] ^ t[2][(b >> 8) & 0xFF] ^ t[1][(b >> 16) & 0xFF] ^ t[0][b >> 24];
    p += 8;
    n -= 8;
  }
  while (n-- > 0) c = t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
  return c;
}

// The same loop storing each word it has loaded.
uint32_t copia_por_tablas(uint32_t c, uint8_t *d, const uint8_t *p, size_t n) {
  const auto &t = kTablas.t;
  while (n >= 8) {
    uint8_t w[8];
    std::memcpy(w, p, 8);
    std::memcpy(d, w, 8);
    const uint32_t a = le32(w) ^ c;
    const uint32_t b = le32(w + 4);
    c = t[7][a & 0xFF] ^ t[6][(a >> 8) & 0xFF] ^ t[5][(a >> 16) & 0xFF] ^ t[4][a >> 24] ^
        t[3][b & 0xFF] ^ t[2][(b >> 8) & 0xFF] ^ t[1][(b >> 16) & 0xFF] ^ t[0][b >> 24];
    p += 8;
    d += 8;
    n -= 8;
  }
  while (n-- > 0) {
    *d++ = *p;
    c = t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
  }
  return c;
}

#if QUIBIO_CRC_X86

namespace {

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
  static constexpr long long bajo = static_cast<long long>(K(D + 32));
  static constexpr long long alto = static_cast<long long>(K(D - 32));
};

static_assert(K(544) == 0x154442bd4ull && K(480) == 0x1c6e41596ull, "fold by 512 bits");
static_assert(K(160) == 0x1751997d0ull && K(96) == 0x0ccaa009eull, "fold by 128 bits");

constexpr long long kK64 = static_cast<long long>(K(64));  // 96 to 64 bits
constexpr long long kPPrima = 0x1DB710641ll;               // P reflected, 33 bits
constexpr long long kMu = 0x1F7011641ll;                   // floor(x^64 / P) reflected

// x86-64 has 16 vector registers, i386 only 8: the number of vectors kept
// in flight in the main loops.
constexpr int kVectores = sizeof(void *) == 8 ? 8 : 4;

#define QUIBIO_PCLMUL __attribute__((target("pclmul,sse4.1")))
#define QUIBIO_VPCLMUL __attribute__((target("vpclmulqdq,avx2,pclmul,sse4.1")))
#define QUIBIO_EN_LINEA __attribute__((always_inline)) inline
// Loops over the vectors in flight are unrolled so that they stay in registers.
#define QUIBIO_DESPLIEGA _Pragma("GCC unroll 8")

template <unsigned D>
QUIBIO_PCLMUL QUIBIO_EN_LINEA __m128i k128() {
  return _mm_set_epi64x(Pliegue<D>::alto, Pliegue<D>::bajo);
}

QUIBIO_PCLMUL QUIBIO_EN_LINEA __m128i carga(const uint8_t *p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

QUIBIO_PCLMUL QUIBIO_EN_LINEA __m128i pliega(__m128i x, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

// The state of the message whose remainder so far is the 128 bits of x.
QUIBIO_PCLMUL QUIBIO_EN_LINEA uint32_t reduce(__m128i x) {
  const __m128i mascara = _mm_setr_epi32(-1, 0, -1, 0);
  // 128 to 96 bits: the low half times x^96, added to the high half.
  __m128i t = _mm_clmulepi64_si128(x, k128<128>(), 0x10);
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

// Folds 16-byte blocks into x one at a time, then reduces and finishes
// the last bytes by table.
QUIBIO_PCLMUL QUIBIO_EN_LINEA uint32_t termina(__m128i x, const uint8_t *p, size_t n) {
  const __m128i k = k128<128>();
  while (n >= 16) {
    x = _mm_xor_si128(pliega(x, k), carga(p));
    p += 16;
    n -= 16;
  }
  return por_tablas(reduce(x), p, n);
}

template <unsigned D>
QUIBIO_VPCLMUL QUIBIO_EN_LINEA __m256i k256() {
  return _mm256_set_epi64x(Pliegue<D>::alto, Pliegue<D>::bajo, Pliegue<D>::alto, Pliegue<D>::bajo);
}

QUIBIO_VPCLMUL QUIBIO_EN_LINEA __m256i carga256(const uint8_t *p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}

QUIBIO_VPCLMUL QUIBIO_EN_LINEA __m256i pliega256(__m256i x, __m256i k) {
  return _mm256_xor_si256(_mm256_clmulepi64_epi128(x, k, 0x00),
                          _mm256_clmulepi64_epi128(x, k, 0x11));
}

// cpuid and the operating system's saving of the ymm registers.
struct Procesador {
  bool pclmul = false;
  bool vpclmul = false;
};

Procesador detecta() {
  Procesador r;
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return r;
  constexpr unsigned kPclmul = 1u << 1, kSse41 = 1u << 19, kOsxsave = 1u << 27, kAvx = 1u << 28;
  r.pclmul = (c & kPclmul) && (c & kSse41);
  bool ymm = false;
  if ((c & kOsxsave) && (c & kAvx)) {
    uint32_t lo = 0, hi = 0;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    ymm = (lo & 6) == 6;  // xmm and ymm state enabled
  }
  if (r.pclmul && ymm && __get_cpuid_max(0, nullptr) >= 7) {
    __cpuid_count(7, 0, a, b, c, d);
    constexpr unsigned kAvx2 = 1u << 5, kVpclmul = 1u << 10;
    r.vpclmul = (b & kAvx2) && (c & kVpclmul);
  }
  return r;
}

const Procesador &procesador() {
  static const Procesador p = detecta();
  return p;
}

}  // namespace

bool hay_128() {
  return procesador().pclmul;
}
bool hay_256() {
  return procesador().vpclmul;
}

QUIBIO_PCLMUL uint32_t por_128(uint32_t estado, const uint8_t *p, size_t n) {
  constexpr int N = kVectores;
  if (n < 64) return por_tablas(estado, p, n);
  if (n < 16 * N) {
    __m128i x = _mm_xor_si128(carga(p), _mm_cvtsi32_si128(static_cast<int>(estado)));
    return termina(x, p + 16, n - 16);
  }
  __m128i a[N];
  QUIBIO_DESPLIEGA
  for (int i = 0; i < N; ++i) a[i] = carga(p + 16 * i);
  a[0] = _mm_xor_si128(a[0], _mm_cvtsi32_si128(static_cast<int>(estado)));
  p += 16 * N;
  n -= 16 * N;
  const __m128i k = k128<128 * N>();
  while (n >= 16 * N) {
    QUIBIO_DESPLIEGA
    for (int i = 0; i < N; ++i) a[i] = _mm_xor_si128(pliega(a[i], k), carga(p + 16 * i));
    p += 16 * N;
    n -= 16 * N;
  }
  // Into one vector: halves folded onto halves.
  if constexpr (N == 8) {
    const __m128i k4 = k128<512>();
    QUIBIO_DESPLIEGA
    for (int i = 0; i < 4; ++i) a[i + 4] = _mm_xor_si128(a[i + 4], pliega(a[i], k4));
  }
  const __m128i k2 = k128<256>();
  a[N - 2] = _mm_xor_si128(a[N - 2], pliega(a[N - 4], k2));
  a[N - 1] = _mm_xor_si128(a[N - 1], pliega(a[N - 3], k2));
  __m128i x = _mm_xor_si128(a[N - 1], pliega(a[N - 2], k128<128>()));
  return termina(x, p, n);
}

QUIBIO_VPCLMUL uint32_t por_256(uint32_t estado, const uint8_t *p, size_t n) {
  constexpr int N = kVectores;
  if (n < 32 * N) return por_128(estado, p, n);
  __m256i a[N];
  QUIBIO_DESPLIEGA
  for (int i = 0; i < N; ++i) a[i] = carga256(p + 32 * i);
  a[0] = _mm256_xor_si256(a[0], _mm256_set_epi32(0, 0, 0, 0, 0, 0, 0, static_cast<int>(estado)));
  p += 32 * N;
  n -= 32 * N;
  const __m256i k = k256<256 * N>();
  while (n >= 32 * N) {
    QUIBIO_DESPLIEGA
    for (int i = 0; i < N; ++i) a[i] = _mm256_xor_si256(pliega256(a[i], k), carga256(p + 32 * i));
    p += 32 * N;
    n -= 32 * N;
  }
  if constexpr (N == 8) {
    const __m256i k4 = k256<1024>();
    QUIBIO_DESPLIEGA
    for (int i = 0; i < 4; ++i) a[i + 4] = _mm256_xor_si256(a[i + 4], pliega256(a[i], k4));
  }
  const __m256i k2 = k256<512>();
  a[N - 2] = _mm256_xor_si256(a[N - 2], pliega256(a[N - 4], k2));
  a[N - 1] = _mm256_xor_si256(a[N - 1], pliega256(a[N - 3], k2));
  const __m256i k1 = k256<256>();
  __m256i y = _mm256_xor_si256(a[N - 1], pliega256(a[N - 2], k1));
  while (n >= 32) {
    y = _mm256_xor_si256(pliega256(y, k1), carga256(p));
    p += 32;
    n -= 32;
  }
  __m128i x =
      _mm_xor_si128(_mm256_extracti128_si256(y, 1), pliega(_mm256_castsi256_si128(y), k128<128>()));
  return termina(x, p, n);
}

#else

bool hay_128() {
  return false;
}
bool hay_256() {
  return false;
}
uint32_t por_128(uint32_t estado, const uint8_t *p, size_t n) {
  return por_tablas(estado, p, n);
}
uint32_t por_256(uint32_t estado, const uint8_t *p, size_t n) {
  return por_tablas(estado, p, n);
}

#endif

namespace {

// Copy, then CRC, a block at a time small enough for the second pass to
// find it in the first level of cache.
template <Calcula F>
uint32_t copia_por_bloques(uint32_t c, uint8_t *d, const uint8_t *p, size_t n) {
  constexpr size_t kBloque = 8192;
  while (n > 0) {
    const size_t k = n < kBloque ? n : kBloque;
    if (d != p) std::memcpy(d, p, k);
    c = F(c, d, k);
    d += k;
    p += k;
    n -= k;
  }
  return c;
}

}  // namespace

uint32_t copia_por_128(uint32_t estado, uint8_t *d, const uint8_t *p, size_t n) {
  return copia_por_bloques<por_128>(estado, d, p, n);
}
uint32_t copia_por_256(uint32_t estado, uint8_t *d, const uint8_t *p, size_t n) {
  return copia_por_bloques<por_256>(estado, d, p, n);
}

namespace {

bool siempre() {
  return true;
}

}  // namespace

const Via kVias[] = {
    {"tablas", siempre, por_tablas, copia_por_tablas},
    {"128", hay_128, por_128, copia_por_128},
    {"256", hay_256, por_256, copia_por_256},
};
const size_t kNumVias = sizeof kVias / sizeof kVias[0];

namespace {

// The fastest path that the processor runs.
const Via &elige() {
  for (size_t i = kNumVias; i-- > 1;) {
    if (kVias[i].hay()) return kVias[i];
  }
  return kVias[0];
}

const Via &via() {
  static const Via &v = elige();
  return v;
}

}  // namespace

uint32_t calcula(uint32_t crc, const void *datos, size_t num) {
  const uint8_t *p = static_cast<const uint8_t *>(datos);
  if (num < 64) return ~por_tablas(~crc, p, num);
  return ~via().calcula(~crc, p, num);
}

uint32_t copia(uint32_t crc, void *destino, const void *origen, size_t num) {
  uint8_t *d = static_cast<uint8_t *>(destino);
  const uint8_t *p = static_cast<const uint8_t *>(origen);
  if (num < 64) return ~copia_por_tablas(~crc, d, p, num);
  return ~via().copia(~crc, d, p, num);
}

// ---- combining --------------------------------------------------------------
//
// The CRC is linear: calcula(c, A || B) = calcula(c, A) * x^(8|B|) +
// calcula(0, B) modulo P, both complements cancelling.  Combining is one
// product by x^(8|B|) mod P, taken from tables of x^(8 d 16^j) for each
// hexadecimal digit d of |B|; taking A out again multiplies by the
// inverse, x^(-8|B|), which exists because P has a constant term.

namespace {

// Values in the register's bit order: bit 31 is x^0, bit 0 is x^31.
constexpr uint32_t kUno = 0x80000000u;

constexpr uint32_t por_x(uint32_t a) {
  return (a & 1) ? (a >> 1) ^ kPolinomioReflejado : a >> 1;
}

// x^-1 = (P - 1) / x: the step of por_x run backwards.
constexpr uint32_t entre_x(uint32_t a) {
  return (a & kUno) ? ((a ^ kPolinomioReflejado) << 1) | 1 : a << 1;
}

// The 63-bit carry-less product of two 32-bit values.
constexpr uint64_t producto_sin_acarreo(uint32_t a, uint32_t b) {
  uint64_t r = 0;
  for (int i = 0; i < 32; ++i) r ^= (static_cast<uint64_t>(b) * ((a >> i) & 1)) << i;
  return r;
}

// A 64-bit product in the register's bit order (the carry-less product of
// reflected values comes one bit short), reduced mod P: the low word holds
// x^32..x^63, brought down as the tables bring down four zero bytes.
constexpr uint32_t reduce64(uint64_t producto) {
  const uint64_t r = producto << 1;
  const uint32_t h = static_cast<uint32_t>(r);
  const auto &t = kTablas.t;
  return static_cast<uint32_t>(r >> 32) ^ t[3][h & 0xFF] ^ t[2][(h >> 8) & 0xFF] ^
         t[1][(h >> 16) & 0xFF] ^ t[0][h >> 24];
}

constexpr uint32_t multiplica_lento(uint32_t a, uint32_t b) {
  return reduce64(producto_sin_acarreo(a, b));
}

// t[j][d] = x^(8 d 16^j) mod P, or its inverse.
struct Potencias {
  uint32_t t[16][16];
};

constexpr Potencias genera_potencias(bool inversas) {
  Potencias r{};
  uint32_t base = kUno;  // x^(+-8)
  for (int i = 0; i < 8; ++i) base = inversas ? entre_x(base) : por_x(base);
  for (int j = 0; j < 16; ++j) {
    r.t[j][0] = kUno;
    for (int d = 1; d < 16; ++d) r.t[j][d] = multiplica_lento(r.t[j][d - 1], base);
    base = multiplica_lento(r.t[j][15], base);  // base^16
  }
  return r;
}

constexpr Potencias kPotencias = genera_potencias(false);
constexpr Potencias kInversas = genera_potencias(true);

static_assert(multiplica_lento(kPotencias.t[0][1], kInversas.t[0][1]) == kUno, "x^8 x^-8 = 1");
static_assert(multiplica_lento(kPotencias.t[15][15], kInversas.t[15][15]) == kUno,
              "x^(8 15 16^15) x^-(8 15 16^15) = 1");
static_assert(multiplica_lento(kPotencias.t[0][4], kPotencias.t[0][4]) == kPotencias.t[0][8],
              "x^32 x^32 = x^64");

#if QUIBIO_CRC_X86
QUIBIO_PCLMUL uint32_t multiplica_pclmul(uint32_t a, uint32_t b) {
  const __m128i p = _mm_clmulepi64_si128(_mm_cvtsi32_si128(static_cast<int>(a)),
                                         _mm_cvtsi32_si128(static_cast<int>(b)), 0x00);
  return reduce64(static_cast<uint32_t>(_mm_extract_epi32(p, 0)) |
                  static_cast<uint64_t>(static_cast<uint32_t>(_mm_extract_epi32(p, 1))) << 32);
}
#endif

uint32_t multiplica(uint32_t a, uint32_t b) {
#if QUIBIO_CRC_X86
  if (hay_128()) return multiplica_pclmul(a, b);
#endif
  return multiplica_lento(a, b);
}

// c * x^(+-8 n) mod P.
uint32_t desplaza(uint32_t c, uint64_t n, const Potencias &tabla) {
  for (int j = 0; n != 0; ++j, n >>= 4) {
    if ((n & 0xF) != 0) c = multiplica(c, tabla.t[j][n & 0xF]);
  }
  return c;
}

}  // namespace

uint32_t combina(uint32_t crc_a, uint32_t crc_b, uint64_t largo_b) {
  return desplaza(crc_a, largo_b, kPotencias) ^ crc_b;
}

uint32_t quita_prefijo(uint32_t crc_ab, uint32_t crc_a, uint64_t largo_b) {
  return desplaza(crc_a, largo_b, kPotencias) ^ crc_ab;
}

uint32_t quita_sufijo(uint32_t crc_ab, uint32_t crc_b, uint64_t largo_b) {
  return desplaza(crc_ab ^ crc_b, largo_b, kInversas);
}

}  // namespace zundra_crc32
