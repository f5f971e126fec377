// crc32_128.cpp - the CRC-32 folding of crc32_pliegue.h on 128-bit
// vectors, compiled for PCLMULQDQ and SSE4.1 (CMakeLists.txt);
// run only where hay_128() says that the processor has them.
#include "crc32_vias.h"

#if ZUNDRA_CRC_X86

#include "crc32_pliegue.h"

namespace zundra_crc32 {

const Via kVia128 = via_de<Vector<Producto<16>>>("128", hay_128);

}  // namespace zundra_crc32

#endif
