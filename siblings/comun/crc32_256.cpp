// crc32_256.cpp - the CRC-32 folding of crc32_pliegue.h on 256-bit
// vectors, compiled for VPCLMULQDQ and AVX2 (CMakeLists.txt);
// run only where hay_256() says that the processor has them.
#include "crc32_vias.h"

#if ZUNDRA_CRC_X86

#include "crc32_pliegue.h"

namespace zundra_crc32 {

const Via kVia256 = via_de<Vector<Producto<32>>>("256", hay_256);

}  // namespace zundra_crc32

#endif
