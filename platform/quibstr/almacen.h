// almacen.h - the storage of owned strings, shared by the narrow and the
// wide halves of quibstr.
//
// An owned string is one malloc block: a 16-byte Cabecera, then the text
// units, then room up to capacidad units, then one more unit for the NUL.
// The caller only ever sees the address of the first text unit.  The
// header's last field, right before the text, is a tag that tells narrow
// strings, wide strings and released blocks apart, so that a pointer that
// is not one of ours is reported instead of being handed to free().
#ifndef QUIBSTR_ALMACEN_H
#define QUIBSTR_ALMACEN_H

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "comprueba.h"
#include "qbtipos.h"

namespace quibstr {

inline constexpr const char *kUbicacion = "quibstr";

// Longest text, in units, that an owned string may hold; it keeps every
// block size well inside a 32-bit size_t.
inline constexpr uint32_t kMaxUnidades = 0x7FFFFF00u;

// Smallest capacity given to a string that grows.
inline constexpr uint32_t kCapacidadMinima = 15;

// Tags (the last header field).
inline constexpr uint32_t kMagiaEstrecha = 0x51425354u;  // owned narrow string
inline constexpr uint32_t kMagiaAncha = 0x51425357u;     // owned wide string
inline constexpr uint32_t kMagiaLista = 0x5142534Cu;     // array of a split
inline constexpr uint32_t kMagiaLiberada = 0xDEADB10Cu;  // released block

struct Cabecera {
  uint32_t longitud;   // text units in use, the NUL not counted
  uint32_t capacidad;  // text units the block holds, the NUL not counted
  uint32_t reservado;  // zero; keeps the header 16 bytes long
  uint32_t magia;      // kMagiaEstrecha or kMagiaAncha
};
static_assert(sizeof(Cabecera) == 16, "the text starts 16 bytes into the block");

// The traits of one kind of owned string: its unit, tag and live count.
template <typename T>
struct Clase;

template <>
struct Clase<char> {
  static constexpr uint32_t kMagia = kMagiaEstrecha;
  static inline std::atomic<uint32_t> vivas{0};
};

template <>
struct Clase<qb_wchar> {
  static constexpr uint32_t kMagia = kMagiaAncha;
  static inline std::atomic<uint32_t> vivas{0};
};

template <typename T>
inline Cabecera *cabecera(T *texto) {
  return reinterpret_cast<Cabecera *>(reinterpret_cast<char *>(texto) - sizeof(Cabecera));
}

// True when texto carries the tag of an owned string of kind T.
template <typename T>
inline bool es_propia(T *texto) {
  return cabecera(texto)->magia == Clase<T>::kMagia;
}

// Length of texto, counting at most limite units.
template <typename T>
inline uint32_t longitud_hasta(const T *texto, uint32_t limite) {
  if constexpr (sizeof(T) == 1) {
    const void *fin = std::memchr(texto, 0, limite);
    return fin ? static_cast<uint32_t>(static_cast<const T *>(fin) - texto) : limite;
  } else {
    uint32_t n = 0;
    while (n < limite && texto[n] != 0) ++n;
    return n;
  }
}

template <typename T>
inline uint32_t longitud(const T *texto) {
  if constexpr (sizeof(T) == 1) {
    size_t n = std::strlen(texto);
    return n > kMaxUnidades ? kMaxUnidades : static_cast<uint32_t>(n);
  } else {
    return longitud_hasta(texto, kMaxUnidades);
  }
}

// A block for capacidad units, not counted as alive; NULL when memory is
// short (not reported here).
template <typename T>
inline T *reserva_bloque(uint32_t capacidad) {
  if (capacidad > kMaxUnidades) return nullptr;
  uint64_t bytes = sizeof(Cabecera) + (static_cast<uint64_t>(capacidad) + 1) * sizeof(T);
  // No object may exceed PTRDIFF_MAX bytes (2 GiB on 32-bit targets).
  if (bytes > static_cast<uint64_t>(PTRDIFF_MAX)) return nullptr;
  Cabecera *h = static_cast<Cabecera *>(std::malloc(static_cast<size_t>(bytes)));
  if (h == nullptr) return nullptr;
  h->longitud = 0;
  h->capacidad = capacidad;
  h->reservado = 0;
  h->magia = Clase<T>::kMagia;
  T *texto = reinterpret_cast<T *>(h + 1);
  texto[0] = 0;
  return texto;
}

template <typename T>
inline void libera_bloque(T *texto) {
  Cabecera *h = cabecera(texto);
  h->magia = kMagiaLiberada;
  std::free(h);
}

// A new owned string holding the n units at texto (which may lie inside
// another owned string), with room for at least capacidad units.  NULL,
// reported, when memory is short.
template <typename T>
inline T *crea(const T *texto, uint32_t n, uint32_t capacidad) {
  T *s = reserva_bloque<T>(std::max(n, capacidad));
  if (s == nullptr) {
    ZUNDRA_INFORMA(kUbicacion, "memoria suficiente para la cadena");
    return nullptr;
  }
  if (n > 0) std::memcpy(s, texto, n * sizeof(T));
  s[n] = 0;
  cabecera(s)->longitud = n;
  Clase<T>::vivas.fetch_add(1, std::memory_order_relaxed);
  return s;
}

// Appends the n units at texto to the owned string s (in *variable).  The
// text may point into s itself: when the string must move, the new block is
// filled before the old one is released.  Capacity grows to at least twice
// its size, so appends cost amortised O(n).  Returns false, reported, when
// the result would be too long or memory is short; the string is unchanged.
template <typename T>
inline bool anyade(T **variable, const T *texto, uint32_t n) {
  T *s = *variable;
  Cabecera *h = cabecera(s);
  uint32_t lon = h->longitud;
  // A caller that wrote past the recorded length (filling the room of
  // cad_crea_vacia by hand, say) moved the NUL: count again, within room.
  if (s[lon] != 0) {
    lon = longitud_hasta(s, h->capacidad);
    s[lon] = 0;
    h->longitud = lon;
  }
  if (n == 0) return true;
  if (n > kMaxUnidades - lon) return ZUNDRA_INFORMA(kUbicacion, "longitud de la cadena <= maxima");
  uint32_t total = lon + n;
  if (total <= h->capacidad) {
    std::memmove(s + lon, texto, n * sizeof(T));
    s[total] = 0;
    h->longitud = total;
    return true;
  }
  uint64_t doble = static_cast<uint64_t>(h->capacidad) * 2 + 1;
  uint32_t deseada = static_cast<uint32_t>(
      std::min<uint64_t>(std::max<uint64_t>({doble, total, kCapacidadMinima}), kMaxUnidades));
  T *t = reserva_bloque<T>(deseada);
  if (t == nullptr) t = reserva_bloque<T>(total);
  if (t == nullptr) return ZUNDRA_INFORMA(kUbicacion, "memoria suficiente para la cadena");
  std::memcpy(t, s, lon * sizeof(T));
  std::memcpy(t + lon, texto, n * sizeof(T));
  t[total] = 0;
  cabecera(t)->longitud = total;
  libera_bloque(s);
  *variable = t;
  return true;
}

// Releases the owned string in *variable after checking its tag; a pointer
// without the tag is reported (with ubicacion and linea) and left alone.
template <typename T>
inline void destruye(T **variable, const char *ubicacion, int linea) {
  T *s = *variable;
  if (!es_propia(s)) {
    zundra_comprueba::informa(
        sizeof(T) == 1 ? "cadena propia de quibstr" : "cadena ancha propia de quibstr", ubicacion,
        linea);
    return;
  }
  libera_bloque(s);
  Clase<T>::vivas.fetch_sub(1, std::memory_order_relaxed);
  *variable = nullptr;
}

}  // namespace quibstr

#endif
