// vivos.h - the live counts of every sibling that hands out owned things,
// one helper for the tests and the fuzz targets alike: take the counts
// before a call and compare them after it to prove that every temporary
// was released.
#ifndef ZUNDRA_TEST_VIVOS_H
#define ZUNDRA_TEST_VIVOS_H

#include <cstdint>
#include <string>

#include "fundix.h"
#include "quibio.h"
#include "quibstr.h"
#include "tablix.h"

namespace prueba {

// Owned strings, wide strings, lists, memory files, registration contexts
// and open files.
struct Vivos {
  uint32_t cadenas, cadenas_u, listas, fichmems, contextos, ficheros;
  bool operator==(const Vivos &) const = default;
};

inline Vivos vivos() {
  return {quibstr_num_cadenas_vivas(), widestr_num_cadenas_vivas(),    arr_num_listas_vivas(),
          fichmem_num_vivos(),         quibsave_num_contextos_vivos(), lc_num_ficheros_abiertos()};
}

// The counts as one line, for a failure message.
inline std::string describe(const Vivos &v) {
  return "cadenas=" + std::to_string(v.cadenas) + " cadenas_u=" + std::to_string(v.cadenas_u) +
         " listas=" + std::to_string(v.listas) + " fichmems=" + std::to_string(v.fichmems) +
         " contextos=" + std::to_string(v.contextos) + " ficheros=" + std::to_string(v.ficheros);
}

}  // namespace prueba

#endif
