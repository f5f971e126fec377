// lector_texto.cpp - libFuzzer target for fundix's editable text reader,
// over memory files and over files read in text mode.  The first input
// byte picks the path: bit 2 reads through a file, bit 3 closes at the end.
#include <unistd.h>

#include <cstdio>
#include <string>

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
  bool al_final = (modo & 8) != 0;
  if (modo & 4) {
    static const std::string nombre = "/tmp/fuzz_lector_texto_" + std::to_string(getpid()) + ".txt";
    FILE *f = std::fopen(nombre.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(texto, 1, largo, f);
    std::fclose(f);
    std::u16string w(nombre.begin(), nombre.end());
    lc_fichero *fichero = f_lc_fopen_u(reinterpret_cast<const qb_wchar *>(w.c_str()),
                                       reinterpret_cast<const qb_wchar *>(u"rt"), "fuzz", __LINE__);
    if (fichero != nullptr) {
      quibsave *c = quibsave_registra_texto_editable(fichero);
      fuzz::lee_registro(c);
      quibsave_libera(&c);
      al_final ? lc_fclose_al_final(fichero) : lc_fclose(fichero);
    }
  } else {
    fichmem *fm = fichmem_crea_de_bytes(texto, largo);
    quibsave *c = quibsave_fichmem_texto_para_lectura(fm);
    fuzz::lee_registro(c);
    al_final ? quibsave_cierra_fichmem_para_lectura_al_final(&c)
             : quibsave_cierra_fichmem_para_lectura(&c);
    fichmem_destruye(&fm);
  }
  fuzz::comprueba_vivos();
  return 0;
}
