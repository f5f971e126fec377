// graba.h - the recording writers of the verbix tests: the handle is a
// std::string that receives L[text] for each line written and I[text] for
// each inline text.
#ifndef PRUEBA_VERBIX_GRABA_H
#define PRUEBA_VERBIX_GRABA_H

#include <string>

#include "verbix.h"

namespace prueba::graba {

inline void linea(const char *texto, ctxt_escritor *h) {
  reinterpret_cast<std::string *>(h)->append("L[").append(texto).append("]");
}
inline void en_linea(const char *texto, ctxt_escritor *h) {
  reinterpret_cast<std::string *>(h)->append("I[").append(texto).append("]");
}

}  // namespace prueba::graba

constexpr ctxt_func_escribe L = prueba::graba::linea;
constexpr ctxt_func_escribe I = prueba::graba::en_linea;

#endif
