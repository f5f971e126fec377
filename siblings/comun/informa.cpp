// informa.cpp - where the common layer's reports leave it: the one call of
// qbassert's error_interno below the siblings and zundra's units.
#include <cstdio>

#include "comprueba.h"
#include "qbassert.h"

namespace zundra_comprueba {

bool informa(const char *texto, const char *ubicacion, int linea) noexcept {
  error_interno(texto, ubicacion, linea);
  return false;
}

bool sin_memoria(const char *ubicacion, int linea, const char *para) noexcept {
  if (para == nullptr) return informa(kMemoriaAgotada, ubicacion, linea);
  char texto[160];  // on the stack: the heap is what ran out
  std::snprintf(texto, sizeof texto, "%s para %s", kMemoriaAgotada, para);
  return informa(texto, ubicacion, linea);
}

}  // namespace zundra_comprueba
