// fundix_campos.h - the two field codecs behind the field functions of
// campos.cpp: the binary one (binario.cpp) and the editable text one
// (editable.cpp), each moving one field in the context's direction.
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

// The instances of the member templates that the field functions use, for
// the file that defines codec K.
#define FUNDIX_INSTANCIAS_CODEC(K)                                                              \
  template void Codec<K>::entero(quibsave *, Tipo, const char *, size_t, int8_t *);             \
  template void Codec<K>::entero(quibsave *, Tipo, const char *, size_t, int16_t *);            \
  template void Codec<K>::entero(quibsave *, Tipo, const char *, size_t, int32_t *);            \
  template void Codec<K>::entero(quibsave *, Tipo, const char *, size_t, int64_t *);            \
  template void Codec<K>::entero(quibsave *, Tipo, const char *, size_t, uint8_t *);            \
  template void Codec<K>::entero(quibsave *, Tipo, const char *, size_t, uint16_t *);           \
  template void Codec<K>::entero(quibsave *, Tipo, const char *, size_t, uint32_t *);           \
  template void Codec<K>::entero(quibsave *, Tipo, const char *, size_t, uint64_t *);           \
  template void Codec<K>::cadena(quibsave *, const char *, size_t, char **);                    \
  template void Codec<K>::cadena(quibsave *, const char *, size_t, qb_wchar **);                \
  template void Codec<K>::array(quibsave *, Tipo, const char *, size_t, double **, uint32_t *); \
  template void Codec<K>::array(quibsave *, Tipo, const char *, size_t, int32_t **, uint32_t *)

// Binary writing, shared with the field functions so that a fixed-size
// field is written with no call beyond its own.

// Reports that a writing context's record could not grow (cold).
[[gnu::cold, gnu::noinline]] void bin_sin_sitio(quibsave *c);

// Room for n bytes in a writing context; nullptr (in error) when none.
inline uint8_t *bin_hueco(quibsave *c, size_t n) {
  uint8_t *d = c->salida.hueco(n);
  if (d == nullptr) bin_sin_sitio(c);
  return d;
}

// Names are short: these compare and copy them with a few overlapping
// word loads and stores, not with calls of memcmp and memcpy.
template <typename W>
inline W carga(const void *p) {
  W w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Copies the n bytes (1 to 255) at s to d.
inline void copia_nombre(uint8_t *d, const char *s, size_t n) {
  if (n >= 8) {
    for (size_t i = 0; i + 8 < n; i += 8) std::memcpy(d + i, s + i, 8);
    std::memcpy(d + n - 8, s + n - 8, 8);
  } else if (n >= 4) {
    uint32_t primero = carga<uint32_t>(s), ultimo = carga<uint32_t>(s + n - 4);
    std::memcpy(d, &primero, 4);
    std::memcpy(d + n - 4, &ultimo, 4);
  } else if (n >= 2) {
    uint16_t primero = carga<uint16_t>(s), ultimo = carga<uint16_t>(s + n - 2);
    std::memcpy(d, &primero, 2);
    std::memcpy(d + n - 2, &ultimo, 2);
  } else {
    d[0] = static_cast<uint8_t>(s[0]);
  }
}

// The record's CRC is folded as it is written: small fields in blocks of
// at least kBloque bytes (still in the cache), and a value of kGrueso bytes
// or more as it is copied in.
inline constexpr size_t kBloque = 1024;
inline constexpr size_t kGrueso = 256;

// The start of a binary field: tag, name length, name; then n bytes for
// the value, whose address is returned (nullptr, in error, when there is
// no room).  The fields before it are whole: they are folded here once
// they make a block.
[[gnu::always_inline]] inline uint8_t *bin_abre(quibsave *c, Tipo t, const char *nombre,
                                                size_t nlen, size_t n) {
  if (c->salida.longitud >= c->plegado + kBloque) bin_pliega(c);
  uint8_t *d = bin_hueco(c, 2 + nlen + n);
  if (d == nullptr) return nullptr;
  d[0] = static_cast<uint8_t>(t);
  d[1] = static_cast<uint8_t>(nlen);
  copia_nombre(d + 2, nombre, nlen);
  cuenta_campo(c);
  return d + 2 + nlen;
}

// Binary reading, shared with the field functions likewise.

// Whether the n bytes (1 to 255) at a and b are equal.
inline bool iguales(const uint8_t *a, const char *b, size_t n) {
  if (n >= 8) {
    for (size_t i = 0; i + 8 < n; i += 8) {
      if (carga<uint64_t>(a + i) != carga<uint64_t>(b + i)) return false;
    }
    return carga<uint64_t>(a + n - 8) == carga<uint64_t>(b + n - 8);
  }
  if (n >= 4) {
    return carga<uint32_t>(a) == carga<uint32_t>(b) &&
           carga<uint32_t>(a + n - 4) == carga<uint32_t>(b + n - 4);
  }
  if (n >= 2) {
    return carga<uint16_t>(a) == carga<uint16_t>(b) &&
           carga<uint16_t>(a + n - 2) == carga<uint16_t>(b + n - 2);
  }
  return a[0] == static_cast<uint8_t>(b[0]);
}

// Reports why the next field is not nombre, of kind t, with its bytes of
// value (bin_campo found it is not), putting the context in error (cold).
[[gnu::cold, gnu::noinline]] void bin_campo_falla(quibsave *c, Tipo t, const char *nombre,
                                                  size_t nlen);

// Checks that the next field is nombre, of kind t, with n bytes of value;
// the value's address, or nullptr (in error, reported).
[[gnu::always_inline]] inline const uint8_t *bin_campo(quibsave *c, Tipo t, const char *nombre,
                                                       size_t nlen, size_t n) {
  const uint8_t *p = c->pos;
  size_t quedan = static_cast<size_t>(c->fin - p);
  if (quedan >= 2 + nlen && p[0] == static_cast<uint8_t>(t) && p[1] == nlen &&
      quedan - 2 - nlen >= n && iguales(p + 2, nombre, nlen)) {
    c->pos = p + 2 + nlen + n;
    return p + 2 + nlen;
  }
  bin_campo_falla(c, t, nombre, nlen);
  return nullptr;
}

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
