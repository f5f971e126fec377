// lector_texto.cpp - libFuzzer target for fundix's editable text reader,
// over memory files and over files read in text mode.  The first input
// byte picks the path: bit 2 reads through a file, bit 3 closes at the end.
#include "registro_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::prepara();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *datos, size_t n) {
  if (n < 1) return 0;
  uint8_t modo = datos[0];
  const char *texto = reinterpret_cast<const char *>(datos + 1);
  uint32_t largo = static_cast<uint32_t>(n - 1);
  fuzz::lee_por(texto, largo, (modo & 4) != 0, (modo & 8) != 0, ".txt", u"rt",
                quibsave_registra_texto_editable, quibsave_fichmem_texto_para_lectura);
  return 0;
}
