// sumas.cpp - arithmetic on CRC-32 values (zlib's polynomial, reflected):
// the factor that moves a CRC over n bytes and the product modulo the
// polynomial, so that the CRCs of adjacent pieces combine into the CRC of
// the whole without a pass over its bytes.
#include "fundix_interno.h"

namespace fundix {

namespace {

constexpr uint32_t kPolinomio = 0xEDB88320u;  // reflected
constexpr uint32_t kUno = 0x80000000u;        // the polynomial 1, reflected

// Slicing tables: tabla[k][b] is the byte b followed by k zero bytes
// through the register, so that four table loads move a register over
// four zero bytes (multiply it by x^32).
struct TablaCeros {
  uint32_t t[4][256] = {};
  constexpr TablaCeros() {
    for (uint32_t b = 0; b < 256; ++b) {
      uint32_t r = b;
      for (int i = 0; i < 8; ++i) r = (r >> 1) ^ (kPolinomio & (0u - (r & 1u)));
      t[0][b] = r;
    }
    for (int k = 1; k < 4; ++k) {
      for (uint32_t b = 0; b < 256; ++b) t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF];
    }
  }
};
inline constexpr TablaCeros kCeros;

// a * b modulo the polynomial.  The carry-less product is taken four bits
// of a at a time from the 16 multiples of b; its 64 bits (reflected) are
// then its high half plus the low half moved over four zero bytes.
constexpr uint32_t producto(uint32_t a, uint32_t b) {
  uint64_t m[16] = {};
  m[1] = b;
  for (int i = 2; i < 16; ++i) m[i] = (i & 1) != 0 ? m[i - 1] ^ b : m[i / 2] << 1;
  uint64_t c = 0;
  for (int k = 0; k < 32; k += 4) c ^= m[(a >> k) & 15u] << k;
  c <<= 1;
  uint32_t bajo = static_cast<uint32_t>(c);
  const auto &t = kCeros.t;
  return static_cast<uint32_t>(c >> 32) ^ t[3][bajo & 0xFF] ^ t[2][(bajo >> 8) & 0xFF] ^
         t[1][(bajo >> 16) & 0xFF] ^ t[0][bajo >> 24];
}

// tabla[j][b]: x^(8 * b * 256^j), the factor of b * 256^j bytes.
struct TablaFactores {
  uint32_t t[4][256] = {};
  constexpr TablaFactores() {
    uint32_t base = kUno >> 8;  // x^8: one byte
    for (int j = 0; j < 4; ++j) {
      t[j][0] = kUno;
      for (int b = 1; b < 256; ++b) t[j][b] = producto(t[j][b - 1], base);
      base = producto(t[j][255], base);  // x^(8 * 256^(j+1))
    }
  }
};
inline constexpr TablaFactores kFactores;

}  // namespace

uint32_t crc_producto(uint32_t a, uint32_t b) {
  return producto(a, b);
}

uint32_t crc_factor(uint32_t n) {
  const auto &t = kFactores.t;
  uint32_t f = t[0][n & 0xFF];
  for (int j = 1; j < 4; ++j) {
    uint32_t b = (n >> (8 * j)) & 0xFF;
    if (b != 0) f = producto(f, t[j][b]);
  }
  return f;
}

}  // namespace fundix
