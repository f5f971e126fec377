// fundix2.cpp - the network unit name, read once from the environment.
#include "fundix2.h"

#include <cstdlib>
#include <string>

#include "comprueba.h"
#include "guarda.h"

namespace {

constexpr const char *kUbicacion = "fundix2";

// FUNDIX2_UNIDAD_RED, or "local" when it is unset or empty; made on first
// use (thread-safe) and never destroyed, so it outlives every caller, even
// one running at process exit.
const char *nombre_unidad() {
  static const std::string *nombre = [] {
    const char *valor = std::getenv("FUNDIX2_UNIDAD_RED");
    return new std::string(valor != nullptr && *valor != '\0' ? valor : "local");
  }();
  return nombre->c_str();
}

}  // namespace

extern "C" {

const char *subred_nombre_unidad(int32_t numero) {
  if (numero != 0) ZUNDRA_INFORMA(kUbicacion, "numero == 0");
  // Memory run out on the first use is reported and gives "": the name is
  // not made, and the next call tries again.
  return zundra_guarda::guarda<const char *>("", kUbicacion, __LINE__, nombre_unidad);
}

}  // extern "C"
