// fichmem.cpp - memory files: growable byte buffers with a live count,
// their comparison and their CRC-32.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "crc32.h"
#include "interno.h"
#include "quibio.h"

// A memory file: the bytes, how many are used and how many are reserved,
// and the CRC-32 of the content once computed (so that sending the same
// memory file again, or checksumming it twice, does not read it again).
struct fichmem {
  uint8_t *datos = nullptr;  // malloc'ed storage, NULL while nothing was reserved
  uint32_t longitud = 0;     // bytes held
  uint32_t capacidad = 0;    // bytes reserved at datos
  // The CRC-32 of the content in the low 32 bits, with kCrcSabido set;
  // 0 while unknown.  Every change of the content clears it.  Atomic, so
  // that two threads that only read the memory file do not race.
  mutable std::atomic<uint64_t> crc{0};
};

namespace {

std::atomic<uint32_t> vivos{0};

constexpr uint64_t kCrcSabido = uint64_t{1} << 32;

void olvida_crc(fichmem *fm) {
  fm->crc.store(0, std::memory_order_relaxed);
}

// What fichmem_datos gives for a memory file that holds nothing: a valid
// pointer, so that callers may pass it to memcmp or memcpy with length 0.
const uint8_t kVacio[1] = {0};

// Reserves room for at least minimo bytes, doubling the capacity so that
// appends cost amortised constant time per byte.
bool reserva(fichmem *fm, uint32_t minimo) {
  if (minimo <= fm->capacidad) return true;
  uint64_t nueva = fm->capacidad < 256 ? 256 : static_cast<uint64_t>(fm->capacidad) * 2;
  if (nueva < minimo) nueva = minimo;
  if (nueva > UINT32_MAX) nueva = UINT32_MAX;
  if (quibio::debe_fallar(quibio::Operacion::reserva)) return false;
  void *p = std::realloc(fm->datos, static_cast<size_t>(nueva));
  if (p == nullptr) return false;
  fm->datos = static_cast<uint8_t *>(p);
  fm->capacidad = static_cast<uint32_t>(nueva);
  return true;
}

}  // namespace

extern "C" {

fichmem *fichmem_crea(void) {
  void *p = std::malloc(sizeof(fichmem));
  if (p == nullptr) return nullptr;
  fichmem *fm = new (p) fichmem;
  vivos.fetch_add(1, std::memory_order_relaxed);
  return fm;
}

fichmem *fichmem_crea_de_bytes(const void *datos, uint32_t num) {
  if (num > 0 && !QUIBIO_NO_NULO(datos)) return nullptr;
  fichmem *fm = fichmem_crea();
  if (fm == nullptr) return nullptr;
  if (num > 0) {
    if (!reserva(fm, num)) {
      fichmem_destruye(&fm);
      return nullptr;
    }
    std::memcpy(fm->datos, datos, num);
    fm->longitud = num;
  }
  return fm;
}

qb_logico fichmem_escribe(fichmem *fm, const void *datos, uint32_t num) {
  if (!QUIBIO_NO_NULO(fm)) return FALSO;
  if (num == 0) return CIERTO;
  if (!QUIBIO_NO_NULO(datos)) return FALSO;
  if (num > UINT32_MAX - fm->longitud) return FALSO;  // the length would not fit
  if (!reserva(fm, fm->longitud + num)) return FALSO;
  olvida_crc(fm);
  std::memcpy(fm->datos + fm->longitud, datos, num);
  fm->longitud += num;
  return CIERTO;
}

const uint8_t *fichmem_datos(const fichmem *fm) {
  if (!QUIBIO_NO_NULO(fm)) return nullptr;
  return fm->datos != nullptr ? fm->datos : kVacio;
}

uint32_t fichmem_longitud(const fichmem *fm) {
  if (!QUIBIO_NO_NULO(fm)) return 0;
  return fm->longitud;
}

void fichmem_destruye(fichmem **fm) {
  if (!QUIBIO_NO_NULO(fm)) return;
  if (*fm == nullptr) return;
  std::free((*fm)->datos);
  std::free(*fm);
  *fm = nullptr;
  vivos.fetch_sub(1, std::memory_order_relaxed);
}

qb_logico fichmem_sonIguales(const fichmem *a, const fichmem *b) {
  bool bien_a = QUIBIO_NO_NULO(a);
  bool bien_b = QUIBIO_NO_NULO(b);
  if (!bien_a || !bien_b) return FALSO;
  if (a->longitud != b->longitud) return FALSO;
  if (a->longitud == 0 || a == b) return CIERTO;
  return std::memcmp(a->datos, b->datos, a->longitud) == 0 ? CIERTO : FALSO;
}

uint32_t fichmem_calcula_crc32(const fichmem *fm) {
  if (!QUIBIO_NO_NULO(fm)) return 0;
  uint64_t sabido = fm->crc.load(std::memory_order_relaxed);
  if (sabido & kCrcSabido) return static_cast<uint32_t>(sabido);
  uint32_t crc = quibio::crc32::calcula(0, fm->datos != nullptr ? fm->datos : kVacio, fm->longitud);
  fm->crc.store(kCrcSabido | crc, std::memory_order_relaxed);
  return crc;
}

uint32_t quibio_crc32(uint32_t crc, const void *datos, uint32_t num) {
  if (datos == nullptr) {
    // zlib's crc32(crc, NULL, 0) gives the initial value, 0.
    if (num > 0) QUIBIO_NO_NULO(datos);
    return 0;
  }
  return quibio::crc32::calcula(crc, datos, num);
}

uint8_t *fichmem_nousar_reserva(fichmem *fm, uint32_t capacidad) {
  if (!QUIBIO_NO_NULO(fm)) return nullptr;
  if (!QUIBIO_COMPRUEBA(capacidad > 0, "capacidad > 0")) return nullptr;
  // The caller may now change the content through the pointer.
  olvida_crc(fm);
  if (capacidad <= fm->capacidad) return fm->datos;
  if (quibio::debe_fallar(quibio::Operacion::reserva)) return nullptr;
  void *p = std::realloc(fm->datos, capacidad);
  if (p == nullptr) return nullptr;
  fm->datos = static_cast<uint8_t *>(p);
  fm->capacidad = capacidad;
  return fm->datos;
}

qb_logico fichmem_nousar_fija_longitud(fichmem *fm, uint32_t longitud) {
  if (!QUIBIO_NO_NULO(fm)) return FALSO;
  if (!QUIBIO_COMPRUEBA(longitud <= fm->capacidad, "longitud <= capacidad")) return FALSO;
  fm->longitud = longitud;
  olvida_crc(fm);
  return CIERTO;
}

uint32_t fichmem_num_vivos(void) {
  return vivos.load(std::memory_order_relaxed);
}

}  // extern "C"
