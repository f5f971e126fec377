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

namespace zundra_crc32 {

using Calcula = uint32_t (*)(uint32_t estado, const uint8_t *origen, size_t num);
using Copia = uint32_t (*)(uint32_t estado, uint8_t *destino, const uint8_t *origen, size_t num);

struct Via {
  const char *nombre;
  bool (*hay)();  // whether the running processor has what the path needs
  Calcula calcula;
  Copia copia;  // copies while it computes, as zundra_crc32::copia
};

// Slicing-by-8 tables: any processor, and the short inputs and tails of
// the others.
uint32_t por_tablas(uint32_t estado, const uint8_t *origen, size_t num);
uint32_t copia_por_tablas(uint32_t estado, uint8_t *destino, const uint8_t *origen, size_t num);

// Folding by carry-less multiplication on 128-bit vectors (PCLMULQDQ,
// SSE4.1).
bool hay_128();
uint32_t por_128(uint32_t estado, const uint8_t *origen, size_t num);
uint32_t copia_por_128(uint32_t estado, uint8_t *destino, const uint8_t *origen, size_t num);

// The same folding on 256-bit vectors (VPCLMULQDQ, AVX2).
bool hay_256();
uint32_t por_256(uint32_t estado, const uint8_t *origen, size_t num);
uint32_t copia_por_256(uint32_t estado, uint8_t *destino, const uint8_t *origen, size_t num);

// Every path, slowest first.
extern const Via kVias[];
extern const size_t kNumVias;

}  // namespace zundra_crc32

#endif
