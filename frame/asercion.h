// asercion.h - the assertion convention of every unit.
//
// A unit names its location text once, as kUbicacion in its own
// anonymous namespace, and checks preconditions with:
//
//   ZUNDRA_ASSERT(expr)           reports "expr" as written
//   ZUNDRA_ASSERT_NO_NULO(p)      reports "(p) != NULL"
//   ZUNDRA_ASSERT_TEXTO(c, text)  reports the explicit text
//
// A failed check calls error_interno(text, kUbicacion, __LINE__) and the
// macro yields false; the code after it must not go on to use what it
// reported.  Each macro evaluates its condition once and yields whether
// it held.
#ifndef ZUNDRA_ASERCION_H
#define ZUNDRA_ASERCION_H

#include "qbassert.h"

namespace zundra {

inline bool comprueba(bool cumple, const char *texto, const char *ubicacion, int linea) {
  if (!cumple) {
    error_interno(texto, ubicacion, linea);
  }
  return cumple;
}

}  // namespace zundra

#define ZUNDRA_ASSERT_TEXTO(cond, texto) \
  (::zundra::comprueba(static_cast<bool>(cond), (texto), kUbicacion, __LINE__))
#define ZUNDRA_ASSERT(cond) ZUNDRA_ASSERT_TEXTO(cond, #cond)
#define ZUNDRA_ASSERT_NO_NULO(p) ZUNDRA_ASSERT_TEXTO((p) != nullptr, "(" #p ") != NULL")

#endif
