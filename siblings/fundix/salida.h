// salida.h - the growable output buffer of a writing context (salida.cpp).
#ifndef FUNDIX_SALIDA_H
#define FUNDIX_SALIDA_H

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fundix.h"

namespace fundix {

// A growable byte buffer: amortised doubling, or exactly the room asked
// for when that is more than double (a large block then costs no slack and
// no later copy).  Its storage is malloc'ed, or, when almacen is set, the
// storage of that memory file (quibio's), so that the bytes of a writing
// context over a memory file are built where they are given back.  A
// failed growth sets fallo and leaves the content as it was.
struct Buffer {
  uint8_t *datos = nullptr;    // the bytes written so far
  size_t longitud = 0;         // bytes in use
  size_t capacidad = 0;        // bytes allocated
  bool fallo = false;          // memory ran out or the record grew too large
  fichmem *almacen = nullptr;  // the memory file that holds datos, if any

  Buffer() = default;
  Buffer(const Buffer &) = delete;
  Buffer &operator=(const Buffer &) = delete;
  ~Buffer() {
    anota_longitud();
    if (almacen != nullptr) {
      fichmem_destruye(&almacen);
    } else {
      std::free(datos);
    }
  }

  // The bytes in use as a memory file, handed over to the caller (the
  // buffer is left empty); nullptr when memory ran out.  crc, when given,
  // is the CRC-32 of those bytes, which the memory file then keeps.
  fichmem *entrega(const uint32_t *crc = nullptr);

  // Room for n more bytes; false (and fallo) when it cannot be had.
  bool reserva(size_t n) { return n <= capacidad - longitud || crece(n); }
  // n bytes appended for the caller to fill; nullptr when no room.
  uint8_t *hueco(size_t n) {
    if (!reserva(n)) return nullptr;
    uint8_t *p = datos + longitud;
    longitud += n;
    return p;
  }
  void anyade(const void *p, size_t n) {
    if (n == 0) return;
    if (uint8_t *d = hueco(n)) std::memcpy(d, p, n);
  }
  void anyade(char c) {
    if (uint8_t *d = hueco(1)) *d = static_cast<uint8_t>(c);
  }

 private:
  bool crece(size_t n);
  // Keeps the length in use as the first allocation of the next buffer.
  void anota_longitud();
};

}  // namespace fundix

#endif
