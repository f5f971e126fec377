// Fuzz target: fundix's double formatter (siblings/fundix/decimal.cpp,
// compiled into this target: it is internal to fundix).
//
// Input: 8 bytes, the double's bits in little-endian order (a shorter
// input is padded with zeros, a longer one's extra bytes are ignored).
// Besides crashes it checks, for every value but NaN: the text is exactly
// std::to_chars(first, last, v)'s, and no longer than kLargoDouble.
#include "decimal.h"

#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *datos, size_t n) {
  uint64_t bits = 0;
  for (size_t i = 0; i < n && i < 8; ++i) bits |= uint64_t{datos[i]} << (8 * i);
  const double v = std::bit_cast<double>(bits);
  if (v != v) return 0;
  char nuestro[fundix::kLargoDouble];
  char referencia[64];
  const size_t largo = fundix::escribe_double(v, nuestro);
  const size_t largo_ref = static_cast<size_t>(
      std::to_chars(referencia, referencia + sizeof referencia, v).ptr - referencia);
  if (largo > fundix::kLargoDouble || largo != largo_ref ||
      std::memcmp(nuestro, referencia, largo) != 0) {
    std::fprintf(stderr, "bits %016llx: \"%.*s\", to_chars \"%.*s\"\n",
                 static_cast<unsigned long long>(bits), static_cast<int>(largo < 64 ? largo : 64),
                 nuestro, static_cast<int>(largo_ref), referencia);
    std::abort();
  }
  return 0;
}
