// niveles.cpp - the sequence levels of a context: opening one, and the
// name of an open one for a message.
#include "fundix_interno.h"

namespace fundix {

void abre_nivel(quibsave *c, size_t nombre, size_t nlen, uint32_t num, size_t donde) {
  ++c->profundidad;
  if (c->niveles.size() + 1 != c->profundidad) return;  // memory ran out before
  try {
    Nivel &n = c->niveles.emplace_back();
    n.num = num;
    n.donde = donde;
    n.nombre = nombre;
    n.nlen = static_cast<uint8_t>(nlen);
  } catch (...) {
    falla(c, __LINE__, "fundix: %s para una secuencia", zundra_comprueba::kMemoriaAgotada);
  }
}

void nombre_nivel(const quibsave *c, const Nivel &n, char *destino) {
  const uint8_t *base = c->lectura ? c->inicio : c->salida.datos;
  size_t tope = c->lectura ? static_cast<size_t>(c->fin - c->inicio) : c->salida.longitud;
  if (base == nullptr || n.nombre > tope || n.nlen > tope - n.nombre) {
    std::strcpy(destino, "?");
  } else {
    describe(destino, base + n.nombre, n.nlen);
  }
}

}  // namespace fundix
