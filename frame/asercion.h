// asercion.h - the assertion convention of every unit: the common check
// family (comprueba.h) with the unit's own location text bound.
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

#include "comprueba.h"

// Each names its text itself (#cond, #p): handed on, the argument would
// reach comprueba.h's macros with its own macros expanded.
#define ZUNDRA_ASSERT_TEXTO(cond, texto) ZUNDRA_COMPRUEBA_TEXTO(kUbicacion, cond, texto)
#define ZUNDRA_ASSERT(cond) ZUNDRA_COMPRUEBA_TEXTO(kUbicacion, cond, #cond)
#define ZUNDRA_ASSERT_NO_NULO(p) ZUNDRA_NO_NULO_COMO_EN(kUbicacion, p, #p, __LINE__)

#endif
