// comprueba.h - the one check-and-report family of the sibling libraries
// and of zundra's units: a failed check reports its text, the location
// text and a source line through informa (informa.cpp, the one place that
// reaches qbassert's error_interno), and yields false.
//
//   ZUNDRA_COMPRUEBA(ubicacion, cond)                       reports "cond" as written
//   ZUNDRA_COMPRUEBA_TEXTO(ubicacion, cond, texto)          reports the explicit text
//   ZUNDRA_NO_NULO(ubicacion, p)                            reports "(p) != NULL"
//   ZUNDRA_INFORMA(ubicacion, texto)                        reports texto, always
//   ZUNDRA_SIN_MEMORIA(ubicacion, para)                     reports memory run out
//
// each at the line of the check, and for an entry that checks on behalf
// of its caller, at the caller's line:
//
//   ZUNDRA_COMPRUEBA_TEXTO_EN(ubicacion, cond, texto, linea)
//   ZUNDRA_NO_NULO_EN(ubicacion, p, linea)                  reports "(p) != NULL"
//
// Each macro evaluates its condition once and yields whether it held (the
// reports yield false), so a check can end a test:
//
//   if (!ZUNDRA_NO_NULO(kUbicacion, texto)) return nullptr;
//   if (!ZUNDRA_NO_NULO_EN(ubicacion, cadena, linea) ||
//       !ZUNDRA_NO_NULO_EN(ubicacion, *cadena, linea)) return;
//
// The code after a failed check must not go on to use what it reported.
#ifndef ZUNDRA_COMPRUEBA_H
#define ZUNDRA_COMPRUEBA_H

namespace zundra_comprueba {

// The one wording of memory run out.  A report that is only that goes
// through sin_memoria; one composed with more (where in the input, what
// for) starts its own text with these words.
inline constexpr const char kMemoriaAgotada[] = "memoria agotada";

// Reports texto at ubicacion and linea; always false.
bool informa(const char *texto, const char *ubicacion, int linea) noexcept;

// Reports memory run out at ubicacion and linea: "memoria agotada", or
// "memoria agotada para " and para when para is not NULL; always false.
// Allocates nothing.
bool sin_memoria(const char *ubicacion, int linea, const char *para = nullptr) noexcept;

// Reports texto at ubicacion and linea when cumple is false; yields cumple.
inline bool comprueba(bool cumple, const char *texto, const char *ubicacion, int linea) noexcept {
  return cumple || informa(texto, ubicacion, linea);
}

}  // namespace zundra_comprueba

// The text of a condition is made in the macro that the check names
// (#cond, #p), where it is still as written: an argument handed on to
// another macro would reach it with its macros expanded.
#define ZUNDRA_COMPRUEBA_TEXTO_EN(ubicacion, cond, texto, linea) \
  (::zundra_comprueba::comprueba(static_cast<bool>(cond), (texto), (ubicacion), (linea)))
#define ZUNDRA_COMPRUEBA_TEXTO(ubicacion, cond, texto) \
  ZUNDRA_COMPRUEBA_TEXTO_EN(ubicacion, cond, texto, __LINE__)
#define ZUNDRA_COMPRUEBA(ubicacion, cond) ZUNDRA_COMPRUEBA_TEXTO(ubicacion, cond, #cond)
// The null check of p, reported as "(" texto_p ") != NULL"; texto_p is
// #p in the macro that names the check (here, and asercion.h's).
#define ZUNDRA_NO_NULO_COMO_EN(ubicacion, p, texto_p, linea) \
  ZUNDRA_COMPRUEBA_TEXTO_EN(ubicacion, (p) != nullptr, "(" texto_p ") != NULL", linea)
#define ZUNDRA_NO_NULO_EN(ubicacion, p, linea) ZUNDRA_NO_NULO_COMO_EN(ubicacion, p, #p, linea)
#define ZUNDRA_NO_NULO(ubicacion, p) ZUNDRA_NO_NULO_COMO_EN(ubicacion, p, #p, __LINE__)
#define ZUNDRA_INFORMA(ubicacion, texto) \
  (::zundra_comprueba::informa((texto), (ubicacion), __LINE__))
#define ZUNDRA_SIN_MEMORIA(ubicacion, para) \
  (::zundra_comprueba::sin_memoria((ubicacion), __LINE__, (para)))

#endif
