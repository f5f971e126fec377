// fundix_campos.h - the two field codecs behind the field functions of
// campos.cpp: the binary one (binario.h, binario.cpp) and the editable
// text one (editable.cpp), each moving one field in the context's
// direction.
#ifndef FUNDIX_CAMPOS_H
#define FUNDIX_CAMPOS_H

#include "fundix_interno.h"

namespace fundix {

// The codec of encoding K.  A function is called only once the field
// function's prologue has passed: the context is not in error, nombre is
// a valid name of nlen bytes and the value's pointers are not NULL.
// Writing, it appends the field; reading, it finds the value already
// zeroed (0, NULL, count 0) and stores it only when the field reads well,
// else it puts the context in error with a report.
template <Codificacion K>
struct Codec {
  // Integers of 8 to 64 bits (T) and the boolean (Tipo::logico, int16_t).
  template <typename T>
  static void entero(quibsave *c, Tipo t, const char *nombre, size_t nlen, T *valor);
  static void real(quibsave *c, const char *nombre, size_t nlen, double *valor);
  // Strings of unit U (char, qb_wchar); a NULL string moves as one.
  template <typename U>
  static void cadena(quibsave *c, const char *nombre, size_t nlen, U **valor);
  static void bytes(quibsave *c, const char *nombre, size_t nlen, void **datos, uint32_t *longitud);
  // Arrays of T (double, int32_t).  Writing, *valores is NULL only with a
  // count of 0 (checked by the caller).
  template <typename T>
  static void array(quibsave *c, Tipo t, const char *nombre, size_t nlen, T **valores,
                    uint32_t *num);
  // A sequence's field: it opens the sequence's level (always, so that
  // quibsave_fin_secuencia balances it even when the field fails).
  static void secuencia(quibsave *c, const char *nombre, size_t nlen, uint32_t *num);
  // A sequence's end, the level (its record, when kept) already closed.
  static void fin_secuencia(quibsave *c, const Nivel *nivel);
};

using Binario = Codec<Codificacion::binaria>;
using Editable = Codec<Codificacion::texto>;

// The name of a kind for messages, as a Tipo.
inline const char *tipo(Tipo t) {
  return nombre_tipo(static_cast<uint8_t>(t));
}

// The offset of a reading context's next byte (binary messages).
inline size_t offset(const quibsave *c) {
  return static_cast<size_t>(c->pos - c->inicio);
}

}  // namespace fundix

#endif
