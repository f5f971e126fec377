// crc32_512.cpp - the CRC-32 folding of crc32_pliegue.h on 512-bit
// vectors, compiled for VPCLMULQDQ and AVX-512 F, BW and VL
// (CMakeLists.txt); run only where hay_512() says that the processor has
// them and the system saves the zmm registers.
#include "crc32_vias.h"

#if ZUNDRA_CRC_X86

#include "crc32_pliegue.h"

namespace zundra_crc32 {

const Via kVia512 = via_de<Vector<Producto<64>>>("512", hay_512);

}  // namespace zundra_crc32

#endif
