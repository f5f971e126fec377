// salida.cpp - the growable output buffer of a writing context (Buffer,
// fundix_interno.h): its growth, its first size on each thread, and
// handing its bytes over as a memory file.
#include "fundix_interno.h"

namespace fundix {

namespace {

// The first allocation of a buffer: the length of the last one handed over
// or released on this thread (so that a run of like records is built with
// no regrowth), from 256 bytes to 64 KiB; 4 KiB before any.
constexpr size_t kPrimeraMinima = 256;
constexpr size_t kPrimeraMaxima = size_t{64} << 10;
thread_local size_t primera_capacidad = size_t{4} << 10;

}  // namespace

void Buffer::anota_longitud() {
  if (longitud == 0) return;
  primera_capacidad = longitud < kPrimeraMinima   ? kPrimeraMinima
                      : longitud > kPrimeraMaxima ? kPrimeraMaxima
                                                  : longitud;
}

bool Buffer::crece(size_t n) {
  if (fallo) return false;
  if (n > kMaxRegistro - longitud) {
    fallo = true;
    return false;
  }
  size_t nueva = capacidad == 0                 ? primera_capacidad
                 : capacidad > kMaxRegistro / 2 ? kMaxRegistro
                                                : capacidad * 2;
  if (nueva - longitud < n) nueva = longitud + n;
  uint8_t *d = almacen != nullptr ? fichmem_nousar_reserva(almacen, static_cast<uint32_t>(nueva))
                                  : static_cast<uint8_t *>(std::realloc(datos, nueva));
  if (d == nullptr) {
    fallo = true;
    return false;
  }
  datos = d;
  capacidad = nueva;
  return true;
}

fichmem *Buffer::entrega(const uint32_t *crc) {
  anota_longitud();
  fichmem *fm = nullptr;
  if (almacen != nullptr && (datos != nullptr || longitud == 0)) {
    if (crc != nullptr) {
      fichmem_nousar_fija_longitud_crc32(almacen, static_cast<uint32_t>(longitud), *crc);
    } else {
      fichmem_nousar_fija_longitud(almacen, static_cast<uint32_t>(longitud));
    }
    fm = almacen;
    almacen = nullptr;
  } else {
    // No memory file of its own (it could not be made): a copy.  NULL
    // data with a length (the header's room could not be had) gives NULL.
    fm = fichmem_crea_de_bytes(datos, static_cast<uint32_t>(longitud));
    if (almacen != nullptr) return fm;  // destroyed with the buffer
    std::free(datos);
  }
  datos = nullptr;
  longitud = capacidad = 0;
  return fm;
}

}  // namespace fundix
