// lector_binario.cpp - libFuzzer target for fundix's binary record
// reader, over memory files and over files.  The first input byte picks
// the path: bit 0 puts back a valid checksum and bit 1 a fitting length
// (so that mutations reach the fields), bit 2 reads through a file, bit 3
// closes at the end.
#include <string>

#include "registro_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::prepara();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *datos, size_t n) {
  if (n < 1) return 0;
  uint8_t modo = datos[0];
  std::string b(reinterpret_cast<const char *>(datos + 1), n - 1);
  if (b.size() >= 16) {
    if (modo & 2) {
      uint32_t campos = static_cast<uint32_t>(b.size() - 16);
      for (int i = 0; i < 4; ++i) b[8 + i] = static_cast<char>(campos >> (8 * i));
    }
    if (modo & 1) {
      uint32_t campos = 0;
      for (int i = 0; i < 4; ++i) campos |= uint32_t{static_cast<uint8_t>(b[8 + i])} << (8 * i);
      if (campos <= b.size() - 16) {
        uint32_t crc = quibio_crc32(0, b.data(), 12);
        crc = quibio_crc32(crc, b.data() + 16, campos);
        for (int i = 0; i < 4; ++i) b[12 + i] = static_cast<char>(crc >> (8 * i));
      }
    }
  }
  fuzz::lee_por(b.data(), static_cast<uint32_t>(b.size()), (modo & 4) != 0, (modo & 8) != 0, ".bin",
                u"rb", quibsave_registra_bin, quibsave_fichmem_para_lectura);
  return 0;
}
