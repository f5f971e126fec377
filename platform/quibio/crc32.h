// crc32.h - the CRC-32 implementations behind quibio_crc32 (internal).
//
// Every implementation works on the register state, without the initial
// and final complement: calcula(crc, ...) is ~impl(~crc, ...).  The tests
// compile crc32.cpp into their own program to check each implementation
// that the processor can run against a bitwise reference.
#ifndef QUIBIO_CRC32_H
#define QUIBIO_CRC32_H

#include <cstddef>
#include <cstdint>

namespace quibio::crc32 {

// Slicing-by-8 tables: any processor.
uint32_t por_tablas(uint32_t estado, const uint8_t *datos, size_t num);

// Carry-less multiplication folding, 128-bit vectors (PCLMULQDQ, SSE4.1).
bool hay_pclmul();
uint32_t por_pclmul(uint32_t estado, const uint8_t *datos, size_t num);

// The same folding on 256-bit vectors (VPCLMULQDQ, AVX2).
bool hay_vpclmul();
uint32_t por_vpclmul(uint32_t estado, const uint8_t *datos, size_t num);

// The zlib-style CRC (complemented), by the fastest implementation that
// the processor runs (chosen on the first call).
uint32_t calcula(uint32_t crc, const void *datos, size_t num);

}  // namespace quibio::crc32

#endif
