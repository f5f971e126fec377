// crc32.cpp - the standard CRC-32 (zlib's: polynomial 0x04C11DB7
// reflected, initial and final complement): the tables, the choice of path,
// and combining CRCs.
//
// Four paths, the fastest one that the processor runs being chosen on the
// first call:
//  - slicing-by-8 tables, on any processor, and for short inputs and tails;
//  - folding by carry-less multiplication on 128-bit vectors (PCLMULQDQ),
//  - on 256-bit vectors (VPCLMULQDQ with AVX2),
//  - and on 512-bit vectors (VPCLMULQDQ with AVX-512), one loop for the
//    three (crc32_pliegue.h), each in its own source compiled for its
//    instructions.  This source and the rest of the library build without
//    special flags; the one function here that multiplies by instruction
//    carries its target attribute.
#include "crc32.h"

#include <cstring>

#include "crc32_vias.h"

#if ZUNDRA_CRC_X86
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

#if ZUNDRA_CRC_X86

namespace {

// cpuid, and the operating system's saving of the vector registers.
struct Procesador {
  bool v128 = false;
  bool v256 = false;
  bool v512 = false;
};

Procesador detecta() {
  Procesador r;
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return r;
  constexpr unsigned kPclmul = 1u << 1, kSse41 = 1u << 19, kOsxsave = 1u << 27, kAvx = 1u << 28;
  r.v128 = (c & kPclmul) && (c & kSse41);
  uint32_t xcr0 = 0;
  if ((c & kOsxsave) && (c & kAvx)) {
    uint32_t hi = 0;
    __asm__ volatile("xgetbv" : "=a"(xcr0), "=d"(hi) : "c"(0));
  }
  const bool ymm = (xcr0 & 0x06) == 0x06;  // xmm and ymm state saved
  const bool zmm = (xcr0 & 0xE6) == 0xE6;  // and the mask registers and all of zmm
  if (r.v128 && ymm && __get_cpuid_max(0, nullptr) >= 7) {
    __cpuid_count(7, 0, a, b, c, d);
    constexpr unsigned kAvx2 = 1u << 5, kAvx512f = 1u << 16, kAvx512bw = 1u << 30,
                       kAvx512vl = 1u << 31, kVpclmul = 1u << 10;
    r.v256 = (b & kAvx2) && (c & kVpclmul);
    r.v512 = r.v256 && zmm && (b & kAvx512f) && (b & kAvx512bw) && (b & kAvx512vl);
  }
  return r;
}

const Procesador &procesador() {
  static const Procesador p = detecta();
  return p;
}

}  // namespace

bool hay_128() {
  return procesador().v128;
}
bool hay_256() {
  return procesador().v256;
}
bool hay_512() {
  return procesador().v512;
}

#else

bool hay_128() {
  return false;
}
bool hay_256() {
  return false;
}
bool hay_512() {
  return false;
}
// Never run (hay() is false); the tables stand in.
const Via kVia128 = {"128", hay_128, por_tablas, copia_por_tablas};
const Via kVia256 = {"256", hay_256, por_tablas, copia_por_tablas};
const Via kVia512 = {"512", hay_512, por_tablas, copia_por_tablas};

#endif

namespace {

bool siempre() {
  return true;
}

}  // namespace

const Via kViaTablas = {"tablas", siempre, por_tablas, copia_por_tablas};
const Via *const kVias[] = {&kViaTablas, &kVia128, &kVia256, &kVia512};
const size_t kNumVias = sizeof kVias / sizeof kVias[0];

namespace {

// The fastest path that the processor runs.
const Via &elige() {
  for (size_t i = kNumVias; i-- > 1;) {
    if (kVias[i]->hay()) return *kVias[i];
  }
  return kViaTablas;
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

#if ZUNDRA_CRC_X86
__attribute__((target("pclmul,sse4.1"))) uint32_t multiplica_pclmul(uint32_t a, uint32_t b) {
  const __m128i p = _mm_clmulepi64_si128(_mm_cvtsi32_si128(static_cast<int>(a)),
                                         _mm_cvtsi32_si128(static_cast<int>(b)), 0x00);
  return reduce64(static_cast<uint32_t>(_mm_extract_epi32(p, 0)) |
                  static_cast<uint64_t>(static_cast<uint32_t>(_mm_extract_epi32(p, 1))) << 32);
}
#endif

uint32_t multiplica(uint32_t a, uint32_t b) {
#if ZUNDRA_CRC_X86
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
