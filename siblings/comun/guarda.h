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

#include "comprueba.h"

namespace zundra_guarda {

// Reports the exception being handled (memory run out as the common
// report, said to be for para where it is not NULL); never throws.
inline void informa_excepcion(const char *ubicacion, int linea, const char *para) noexcept {
  try {
    throw;
  } catch (const std::bad_alloc &) {
    zundra_comprueba::sin_memoria(ubicacion, linea, para);
  } catch (...) {
    zundra_comprueba::informa("excepcion inesperada", ubicacion, linea);
  }
}

// cuerpo(), or fallo when it throws (reported at ubicacion and linea;
// memory run out said to be for para where it is not NULL).
template <class R, class F>
R guarda(R fallo, const char *ubicacion, int linea, F &&cuerpo,
         const char *para = nullptr) noexcept {
  try {
    return std::forward<F>(cuerpo)();
  } catch (...) {
    informa_excepcion(ubicacion, linea, para);
    return fallo;
  }
}

// The same for an entry that returns nothing.
template <class F>
void guarda_sin_valor(const char *ubicacion, int linea, F &&cuerpo,
                      const char *para = nullptr) noexcept {
  try {
    std::forward<F>(cuerpo)();
  } catch (...) {
    informa_excepcion(ubicacion, linea, para);
  }
}

}  // namespace zundra_guarda

#endif
