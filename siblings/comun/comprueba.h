// comprueba.h - the one check-and-report family of the sibling libraries:
// a failed check calls error_interno with the sibling's location text and
// the line of the check, and yields false.  Header only.
//
//   ZUNDRA_COMPRUEBA(ubicacion, cond)               reports "cond" as written
//   ZUNDRA_COMPRUEBA_TEXTO(ubicacion, cond, texto)  reports the explicit text
//   ZUNDRA_NO_NULO(ubicacion, p)                    reports "(p) != NULL"
//   ZUNDRA_INFORMA(ubicacion, texto)                reports texto, always
//
// Each macro evaluates its condition once and yields whether it held (the
// last one yields false), so a check can end a test:
//
//   if (!ZUNDRA_NO_NULO(kUbicacion, texto)) return nullptr;
//
// The code after a failed check must not go on to use what it reported.
// An entry that checks for its caller, with the caller's line, calls
// zundra_comprueba::comprueba or informa with that line.
#ifndef ZUNDRA_COMPRUEBA_H
#define ZUNDRA_COMPRUEBA_H

#include "qbassert.h"

namespace zundra_comprueba {

// Reports texto at ubicacion and linea; always false.
inline bool informa(const char *texto, const char *ubicacion, int linea) {
  error_interno(texto, ubicacion, linea);
  return false;
}

// Reports texto at ubicacion and linea when cumple is false; yields cumple.
inline bool comprueba(bool cumple, const char *texto, const char *ubicacion, int linea) {
  if (!cumple) error_interno(texto, ubicacion, linea);
  return cumple;
}

}  // namespace zundra_comprueba

#define ZUNDRA_COMPRUEBA_TEXTO(ubicacion, cond, texto) \
  (::zundra_comprueba::comprueba(static_cast<bool>(cond), (texto), (ubicacion), __LINE__))
#define ZUNDRA_COMPRUEBA(ubicacion, cond) ZUNDRA_COMPRUEBA_TEXTO(ubicacion, cond, #cond)
#define ZUNDRA_NO_NULO(ubicacion, p) \
  ZUNDRA_COMPRUEBA_TEXTO(ubicacion, (p) != nullptr, "(" #p ") != NULL")
#define ZUNDRA_INFORMA(ubicacion, texto) \
  (::zundra_comprueba::informa((texto), (ubicacion), __LINE__))

#endif
