// crc32_vias.h - the paths behind zundra_crc32::calcula and copia, one by
// one, for the library itself, the tests and the benchmark.
//
// A path works on the register state, without the initial and final
// complement: calcula(crc, p, n) is ~path(~crc, p, n).  Each path exists
// on every build; one that the processor cannot run must not be called
// (hay() says), and on other processors than x86 only the tables exist.
#ifndef ZUNDRA_CRC32_VIAS_H
#define ZUNDRA_CRC32_VIAS_H

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#define ZUNDRA_CRC_X86 1
#else
#define ZUNDRA_CRC_X86 0
#endif

namespace zundra_crc32 {

using Calcula = uint32_t (*)(uint32_t estado, const uint8_t *origen, size_t num);
using Copia = uint32_t (*)(uint32_t estado, uint8_t *destino, const uint8_t *origen, size_t num);

struct Via {
  const char *nombre;
  bool (*hay)();  // whether the running processor has what the path needs
  Calcula calcula;
  Copia copia;  // copies while it computes, as zundra_crc32::copia
};

// The paths, slowest first: slicing-by-8 tables (any processor, and the
// short inputs and tails of the others); folding by carry-less
// multiplication on 128-bit vectors (PCLMULQDQ, SSE4.1), on 256-bit
// vectors (VPCLMULQDQ, AVX2), and on 512-bit vectors (VPCLMULQDQ, AVX-512
// F, BW and VL, with the system saving the zmm registers).
extern const Via kViaTablas;
extern const Via kVia128;
extern const Via kVia256;
extern const Via kVia512;
extern const Via *const kVias[];
extern const size_t kNumVias;

bool hay_128();
bool hay_256();
bool hay_512();

// The tables' path itself, which the others call for their last bytes.
uint32_t por_tablas(uint32_t estado, const uint8_t *origen, size_t num);
uint32_t copia_por_tablas(uint32_t estado, uint8_t *destino, const uint8_t *origen, size_t num);

}  // namespace zundra_crc32

#endif
