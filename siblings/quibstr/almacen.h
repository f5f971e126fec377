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
#include <new>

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

// The count of live strings of one kind.  Each thread counts in a slot of
// its own with plain atomic loads and stores, since a locked increment and
// decrement per string cost as much as the rest of making and releasing a
// short one; the count is the sum of the slots.  A slot outlives its thread
// (what it counted stays in the sum): each thread that ever made or
// released a string keeps one slot of 16 bytes, reachable from the list.
template <typename T>
class Vivas {
 public:
  void suma(int64_t d) {
    Ranura *r = propia();
    if (r != nullptr) {
      r->n.store(r->n.load(std::memory_order_relaxed) + d, std::memory_order_relaxed);
    } else {
      comun_.fetch_add(d, std::memory_order_relaxed);
    }
  }

  uint32_t total() const {
    int64_t t = comun_.load(std::memory_order_relaxed);
    for (Ranura *r = lista_.load(std::memory_order_acquire); r != nullptr; r = r->siguiente) {
      t += r->n.load(std::memory_order_relaxed);
    }
    return static_cast<uint32_t>(t);
  }

 private:
  struct Ranura {
    std::atomic<int64_t> n{0};
    Ranura *siguiente = nullptr;
  };

  // This thread's slot, made on first use; NULL when memory is short (the
  // shared counter then counts for it).
  Ranura *propia() {
#if defined(__ELF__)
    // The library is loaded with the program (or into the static TLS that
    // the loader keeps spare), so the slot is found without a call.
    static thread_local Ranura *r __attribute__((tls_model("initial-exec"))) = nullptr;
#else
    static thread_local Ranura *r = nullptr;
#endif
    if (r == nullptr) {
      void *m = std::malloc(sizeof(Ranura));
      if (m == nullptr) return nullptr;
      Ranura *nueva = new (m) Ranura();
      nueva->siguiente = lista_.load(std::memory_order_relaxed);
      while (!lista_.compare_exchange_weak(nueva->siguiente, nueva, std::memory_order_release,
                                           std::memory_order_relaxed)) {
      }
      r = nueva;
    }
    return r;
  }

  std::atomic<Ranura *> lista_{nullptr};
  std::atomic<int64_t> comun_{0};
};

// The traits of one kind of owned string: its unit, tag and live count.
template <typename T>
struct Clase;

template <>
struct Clase<char> {
  static constexpr uint32_t kMagia = kMagiaEstrecha;
  static inline Vivas<char> vivas;
};

template <>
struct Clase<qb_wchar> {
  static constexpr uint32_t kMagia = kMagiaAncha;
  static inline Vivas<qb_wchar> vivas;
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

// The capacity to give a block asked for capacidad units: the block is
// rounded up to whole 16-byte steps (which the allocator hands out
// anyway), so that a copy keeps at least one unit of room and a short
// append right after it (a line's "\n", say) needs no new block.
template <typename T>
inline uint32_t capacidad_redondeada(uint32_t capacidad) {
  if (capacidad >= kMaxUnidades - 16) return capacidad;
  const uint32_t bytes = static_cast<uint32_t>(sizeof(Cabecera)) + (capacidad + 2) * sizeof(T);
  const uint32_t redondeo = (bytes + 15u) & ~15u;
  return (redondeo - static_cast<uint32_t>(sizeof(Cabecera))) / sizeof(T) - 1;
}

// The bytes of a block of capacidad units; 0 when no block may be that
// large (no object may exceed PTRDIFF_MAX bytes, 2 GiB on 32-bit targets).
template <typename T>
inline size_t bytes_de_bloque(uint32_t capacidad) {
  if (capacidad > kMaxUnidades) return 0;
  uint64_t bytes = sizeof(Cabecera) + (static_cast<uint64_t>(capacidad) + 1) * sizeof(T);
  return bytes > static_cast<uint64_t>(PTRDIFF_MAX) ? 0 : static_cast<size_t>(bytes);
}

// A block for capacidad units, not counted as alive; NULL when memory is
// short (not reported here).
template <typename T>
inline T *reserva_bloque(uint32_t capacidad) {
  const size_t bytes = bytes_de_bloque<T>(capacidad);
  if (bytes == 0) return nullptr;
  Cabecera *h = static_cast<Cabecera *>(std::malloc(bytes));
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
  // The rounding adds less than 16 bytes: a block that short of memory is
  // not worth a second try.
  T *s = reserva_bloque<T>(capacidad_redondeada<T>(std::max(n, capacidad)));
  if (s == nullptr) {
    ZUNDRA_SIN_MEMORIA(kUbicacion, "la cadena");
    return nullptr;
  }
  if (n > 0) std::memcpy(s, texto, n * sizeof(T));
  s[n] = 0;
  cabecera(s)->longitud = n;
  Clase<T>::vivas.suma(1);
  return s;
}

// The length of the owned string s as recorded; when a caller wrote past
// it (filling the room of cad_crea_vacia by hand, say) and so moved the
// NUL, counted again within the room and recorded.
template <typename T>
inline uint32_t longitud_propia(T *s) {
  Cabecera *h = cabecera(s);
  uint32_t lon = h->longitud;
  if (s[lon] != 0) {
    lon = longitud_hasta(s, h->capacidad);
    s[lon] = 0;
    h->longitud = lon;
  }
  return lon;
}

// The capacity that a string of capacidad units growing to total takes:
// twice its capacity at least, so that appends cost amortised O(n), and
// on a ladder of blocks just under each power of two (the allocator's
// bookkeeping included), as a growing std::string's blocks fall, so that
// a block never lands just past a threshold of the allocator.
template <typename T>
inline uint32_t capacidad_creciente(uint32_t capacidad, uint32_t total) {
  // Block bytes beside the units: the header, the NUL and the allocator's
  // own word or two.
  constexpr uint64_t kAparte = sizeof(Cabecera) + sizeof(T) + 32;
  const uint64_t deseada =
      std::max<uint64_t>({static_cast<uint64_t>(capacidad) * 2, total, kCapacidadMinima});
  uint64_t bloque = 64;
  while (bloque < deseada * sizeof(T) + kAparte) bloque *= 2;
  return static_cast<uint32_t>(std::min<uint64_t>((bloque - kAparte) / sizeof(T), kMaxUnidades));
}

// Makes the owned string in *variable, of lon units, hold at least total
// units (total > its capacity).  The block is resized in place where the
// allocator can, else moved; a text inside the string (at *texto) is
// followed to its new place.  False when memory is short (not reported):
// the string is then unchanged.
template <typename T>
inline bool crece(T **variable, uint32_t total, const T **texto) {
  T *s = *variable;
  Cabecera *h = cabecera(s);
  const uintptr_t inicio = reinterpret_cast<uintptr_t>(s);
  const uintptr_t fin = inicio + (static_cast<uintptr_t>(h->capacidad) + 1) * sizeof(T);
  const uintptr_t t = reinterpret_cast<uintptr_t>(*texto);
  const bool dentro = t >= inicio && t < fin;
  // The text's place within the string, taken before the block can move.
  const size_t desde = dentro ? (t - inicio) / sizeof(T) : 0;
  uint32_t opciones[2] = {capacidad_creciente<T>(h->capacidad, total), total};
  for (uint32_t capacidad : opciones) {
    const size_t bytes = bytes_de_bloque<T>(capacidad);
    if (bytes == 0) continue;
    Cabecera *nueva = static_cast<Cabecera *>(std::realloc(h, bytes));
    if (nueva == nullptr) continue;
    nueva->capacidad = capacidad;
    *variable = reinterpret_cast<T *>(nueva + 1);
    if (dentro) *texto = *variable + desde;
    return true;
  }
  return false;
}

// Appends the n units at texto to the owned string s (in *variable).  The
// text may point into s itself: when the string must move, it is read
// from the new place.  Capacity grows to at least twice its size, so
// appends cost amortised O(n).  Returns false, reported, when the result
// would be too long or memory is short; the string is unchanged.
template <typename T>
inline bool anyade(T **variable, const T *texto, uint32_t n) {
  const uint32_t lon = longitud_propia(*variable);
  if (n == 0) return true;
  if (n > kMaxUnidades - lon) return ZUNDRA_INFORMA(kUbicacion, "longitud de la cadena <= maxima");
  const uint32_t total = lon + n;
  if (total > cabecera(*variable)->capacidad && !crece(variable, total, &texto)) {
    return ZUNDRA_SIN_MEMORIA(kUbicacion, "la cadena");
  }
  T *s = *variable;
  std::memmove(s + lon, texto, n * sizeof(T));
  s[total] = 0;
  cabecera(s)->longitud = total;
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
  Clase<T>::vivas.suma(-1);
  *variable = nullptr;
}

}  // namespace quibstr

#endif
