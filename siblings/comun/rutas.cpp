// rutas.cpp - names become the system's paths here, and only here: the
// name read as a Windows path (nombre_ruta.h), then converted once to the
// system's form (convierte, in the system's file).
#include <cerrno>
#include <cstring>
#include <string>

#include "codec.h"
#include "nombre_ruta.h"
#include "sistema.h"

namespace zundra_sistema {

const char *ruta_de(const qb_wchar *nombre, Ruta &ruta) {
  // No temporary may be made for an empty name, and no file has it.
  if (nombre[0] == 0) return std::strerror(ENOENT);
  if (const char *no_vale = convierte(nombre, ruta)) return no_vale;
  return zundra_ruta::a_sistema(ruta);
}

const char *ruta_de_estrecho(const char *nombre, Ruta &ruta) {
  const size_t n = std::strlen(nombre);
  std::basic_string<qb_wchar> ancho(zundra_codec::ansi_a_ancho(nombre, n, nullptr, 0), 0);
  zundra_codec::ansi_a_ancho(nombre, n, ancho.data(), ancho.size());
  return ruta_de(ancho.c_str(), ruta);
}

}  // namespace zundra_sistema
