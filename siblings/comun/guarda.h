// guarda.h - the guard of the extern "C" entries of the siblings that
// build C++ objects: no exception leaves the library.  Header only.
//
// An exception that reaches the guard (std::bad_alloc from a string, in
// practice) is reported once, with the caller's location where the entry
// has one, and the entry returns its failure value (NULL, 0 or FALSO).
#ifndef ZUNDRA_GUARDA_H
#define ZUNDRA_GUARDA_H

#include <new>
#include <utility>

#include "qbassert.h"

namespace zundra_guarda {

// The report of memory run out, unless an entry says it otherwise.
constexpr const char *kSinMemoria = "memoria agotada";

// Reports the exception being handled; never throws.
inline void informa_excepcion(const char *ubicacion, int linea, const char *sin_memoria) noexcept {
  try {
    throw;
  } catch (const std::bad_alloc &) {
    error_interno(sin_memoria, ubicacion, linea);
  } catch (...) {
    error_interno("excepcion inesperada", ubicacion, linea);
  }
}

// cuerpo(), or fallo when it throws (reported at ubicacion and linea,
// memory run out in the words sin_memoria).
template <class R, class F>
R guarda(R fallo, const char *ubicacion, int linea, F &&cuerpo,
         const char *sin_memoria = kSinMemoria) noexcept {
  try {
    return std::forward<F>(cuerpo)();
  } catch (...) {
    informa_excepcion(ubicacion, linea, sin_memoria);
    return fallo;
  }
}

// The same for an entry that returns nothing.
template <class F>
void guarda_sin_valor(const char *ubicacion, int linea, F &&cuerpo,
                      const char *sin_memoria = kSinMemoria) noexcept {
  try {
    std::forward<F>(cuerpo)();
  } catch (...) {
    informa_excepcion(ubicacion, linea, sin_memoria);
  }
}

}  // namespace zundra_guarda

#endif
