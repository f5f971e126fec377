// binario.h - the binary field codec's hot part, inline so that a field
// function moves a number or a short string with no call beyond its own:
// a field's start (tag, name) and its counted value as they are written,
// the check of the next field as it is read, and the members of Binario
// that they make whole (integers, doubles, strings written).  The rest of
// the codec is in binario.cpp.
#ifndef FUNDIX_BINARIO_H
#define FUNDIX_BINARIO_H

#include "fundix_campos.h"

namespace fundix {

// Writing.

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

// Copies a value of n bytes (kGrueso or more) from datos to d, its place
// at the end of the record, folding what precedes it into the CRC and
// then the value as it is copied.
void bin_copia_plegando(quibsave *c, uint8_t *d, const void *datos, size_t n);

// A counted field being written: its 32-bit count (cuenta: num, or kNulo
// for a NULL string), then num units of `unidad` bytes from datos.
[[gnu::always_inline]] inline void bin_contado_escribe(quibsave *c, Tipo t, const char *nombre,
                                                       size_t nlen, size_t unidad, uint32_t cuenta,
                                                       const void *datos, uint32_t num) {
  if (size_t{num} > (SIZE_MAX - 4) / unidad) {
    bin_sin_sitio(c);
    return;
  }
  size_t n = size_t{num} * unidad;
  uint8_t *d = bin_abre(c, t, nombre, nlen, 4 + n);
  if (d == nullptr) return;
  pon_le<uint32_t>(d, cuenta);
  if (n >= kGrueso) {
    bin_copia_plegando(c, d + 4, datos, n);
  } else if (n != 0) {
    std::memcpy(d + 4, datos, n);
  }
}

// Reading.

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

// Reads a string field of unit U into *valor (binario.cpp).
template <typename U>
void bin_lee_cadena(quibsave *c, const char *nombre, size_t nlen, U **valor);

// The members of the codec that a field function inlines (campos.cpp):
// integers and doubles are their bytes.

template <>
template <typename T>
inline void Binario::entero(quibsave *c, Tipo t, const char *nombre, size_t nlen, T *valor) {
  if (!c->lectura) {
    if (uint8_t *d = bin_abre(c, t, nombre, nlen, sizeof(T))) std::memcpy(d, valor, sizeof(T));
  } else if (const uint8_t *p = bin_campo(c, t, nombre, nlen, sizeof(T))) {
    std::memcpy(valor, p, sizeof(T));
  }
}

template <>
inline void Binario::real(quibsave *c, const char *nombre, size_t nlen, double *valor) {
  entero(c, Tipo::real, nombre, nlen, reinterpret_cast<uint64_t *>(valor));
}

// A string: its count of units (kNulo for NULL), then its units.
template <>
template <typename U>
inline void Binario::cadena(quibsave *c, const char *nombre, size_t nlen, U **valor) {
  if (c->lectura) {
    bin_lee_cadena(c, nombre, nlen, valor);
    return;
  }
  const U *s = *valor;
  size_t n = 0;
  if constexpr (sizeof(U) == 1) {
    if (s != nullptr) n = std::strlen(s);
  } else if (s != nullptr) {
    while (s[n] != 0) ++n;
  }
  if (n >= kNulo / sizeof(U)) {
    falla(c, __LINE__, "fundix: campo '%s': cadena demasiado larga", nombre);
    return;
  }
  constexpr Tipo t = sizeof(U) == 1 ? Tipo::cadena : Tipo::cadena_u;
  bin_contado_escribe(c, t, nombre, nlen, sizeof(U),
                      s != nullptr ? static_cast<uint32_t>(n) : kNulo, s, static_cast<uint32_t>(n));
}

}  // namespace fundix

#endif
