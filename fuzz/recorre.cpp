// recorre.cpp - libFuzzer target for quibsave_recorre, the walk of a
// record without its calls.  The first input byte picks the path: bit 0
// walks the rest as editable text, else as a binary record, where bit 1
// puts back a fitting length and a valid checksum (so that mutations reach
// the fields).  A binary record that walks well must be written again,
// field for field, to the very same bytes, and its text must walk well by
// its grammar; nothing may be left alive.
#include <string>

#include "campos.h"
#include "registro_fuzz.h"

namespace {

std::string bytes_de(fichmem *fm) {
  std::string r(reinterpret_cast<const char *>(fichmem_datos(fm)), fichmem_longitud(fm));
  fichmem_destruye(&fm);
  return r;
}

bool recorre(const std::string &b, bool texto, zreg::Campos *campos) {
  fichmem *fm = fichmem_crea_de_bytes(b.data(), static_cast<uint32_t>(b.size()));
  quibsave *c = texto ? quibsave_fichmem_texto_para_lectura(fm) : quibsave_fichmem_para_lectura(fm);
  bool bien = zreg::recorre(c, campos);
  bien = quibsave_cierra_fichmem_para_lectura_al_final(&c) == CIERTO && bien;
  fichmem_destruye(&fm);
  return bien;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::prepara();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *datos, size_t n) {
  if (n < 1) return 0;
  uint8_t modo = datos[0];
  std::string b(reinterpret_cast<const char *>(datos + 1), n - 1);
  zreg::Campos campos;
  if (modo & 1) {
    recorre(b, true, &campos);
    fuzz::comprueba_vivos();
    return 0;
  }
  if ((modo & 2) && b.size() >= 16) {
    uint32_t longitud = static_cast<uint32_t>(b.size() - 16);
    for (int i = 0; i < 4; ++i) b[8 + i] = static_cast<char>(longitud >> (8 * i));
    uint32_t crc = quibio_crc32(0, b.data(), 12);
    crc = quibio_crc32(crc, b.data() + 16, longitud);
    for (int i = 0; i < 4; ++i) b[12 + i] = static_cast<char>(crc >> (8 * i));
  }
  if (recorre(b, false, &campos)) {
    quibsave *w = quibsave_fichmem_para_escritura();
    zreg::escribe_todos(w, campos);
    if (bytes_de(quibsave_cierra_fichmem_para_escritura(&w)) != b) __builtin_trap();
    quibsave *t = quibsave_fichmem_texto_para_escritura();
    zreg::escribe_todos(t, campos);
    std::string texto = bytes_de(quibsave_cierra_fichmem_para_escritura(&t));
    zreg::Campos lineas;
    if (!recorre(texto, true, &lineas) || lineas.size() != campos.size()) __builtin_trap();
  }
  fuzz::comprueba_vivos();
  return 0;
}
