// crc32.h - the standard CRC-32 of the siblings (zlib's: polynomial
// 0x04C11DB7 reflected, initial and final complement; check value
// 0xCBF43926 for "123456789").  A static library linked into each sibling
// that checksums (quibio, fundix); nothing of it is exported.
//
// Every value taken and returned below is a finished CRC as zlib's crc32
// gives it: 0 is the CRC of no bytes, and calcula(calcula(0, A), B) is the
// CRC of A followed by B.  The per-path entry points that the tests and the
// benchmark call one by one are in crc32_vias.h.
#ifndef ZUNDRA_CRC32_H
#define ZUNDRA_CRC32_H

#include <cstddef>
#include <cstdint>

namespace zundra_crc32 {

// The CRC of the num bytes at datos, continuing crc (0 to start): zlib's
// crc32(crc, datos, num).  Runs the fastest path that the processor has
// (chosen on the first call).  datos may be null only when num is 0.
uint32_t calcula(uint32_t crc, const void *datos, size_t num);

// Copies num bytes from origen to destino and returns calcula(crc, origen,
// num), reading each byte once.  destino may equal origen (the bytes are
// then rewritten unchanged); other overlaps are not allowed.  Nothing
// outside destino[0, num) is written.
uint32_t copia(uint32_t crc, void *destino, const void *origen, size_t num);

// The CRC of A followed by B from crc_a = calcula(c, A), crc_b =
// calcula(0, B) and largo_b = |B|: equal to calcula(c, A || B), for any
// starting c (zlib's crc32_combine).  O(log largo_b), no pass over bytes.
uint32_t combina(uint32_t crc_a, uint32_t crc_b, uint64_t largo_b);

// The two inverses of combina, for a reader that knows the CRC of a whole
// and of one of its parts and wants the CRC of the other part:
//   quita_prefijo(combina(a, b, n), a, n) == b   (the CRC of B alone)
//   quita_sufijo(combina(a, b, n), b, n) == a    (the CRC of A)
// where n is always the length of B, the part at the end.
uint32_t quita_prefijo(uint32_t crc_ab, uint32_t crc_a, uint64_t largo_b);
uint32_t quita_sufijo(uint32_t crc_ab, uint32_t crc_b, uint64_t largo_b);

}  // namespace zundra_crc32

#endif
