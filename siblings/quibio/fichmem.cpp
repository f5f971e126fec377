// fichmem.cpp - memory files: growable byte buffers with a live count,
// their comparison and their CRC-32, and the failed memory files that a
// writer gives back in place of a record it could not complete.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "crc32.h"
#include "quibio_interno.h"
#include "quibio.h"

// A memory file: the bytes, how many are used and how many are reserved.
struct fichmem {
  uint8_t *datos = nullptr;  // malloc'ed storage, NULL while nothing was reserved
  uint32_t longitud = 0;     // bytes held
  uint32_t capacidad = 0;    // bytes reserved at datos
  bool fallido = false;      // holds no record: the write that made it failed
  // The CRC-32 of the content, when its writer gave it: any change made
  // through quibio forgets it.
  bool crc_conocido = false;
  uint32_t crc = 0;
};

namespace {

std::atomic<uint32_t> vivos{0};

// What fichmem_datos gives for a memory file that holds nothing: a valid
// pointer, so that callers may pass it to memcmp or memcpy with length 0.
const uint8_t kVacio[1] = {0};

// The failed memory file given when memory ran out: shared, never freed,
// not counted among the live ones.
fichmem fallido_comun = [] {
  fichmem fm;
  fm.fallido = true;
  return fm;
}();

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

using quibio::kUbicacion;

extern "C" {

fichmem *fichmem_crea(void) {
  void *p = std::malloc(sizeof(fichmem));
  if (p == nullptr) return nullptr;
  fichmem *fm = new (p) fichmem;
  vivos.fetch_add(1, std::memory_order_relaxed);
  return fm;
}

fichmem *fichmem_crea_de_bytes(const void *datos, uint32_t num) {
  if (num > 0 && !ZUNDRA_NO_NULO(kUbicacion, datos)) return nullptr;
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
  if (!ZUNDRA_NO_NULO(kUbicacion, fm)) return FALSO;
  if (fm == &fallido_comun) return FALSO;
  if (num == 0) return CIERTO;
  if (!ZUNDRA_NO_NULO(kUbicacion, datos)) return FALSO;
  if (num > UINT32_MAX - fm->longitud) return FALSO;  // the length would not fit
  if (!reserva(fm, fm->longitud + num)) return FALSO;
  fm->crc_conocido = false;
  std::memcpy(fm->datos + fm->longitud, datos, num);
  fm->longitud += num;
  return CIERTO;
}

const uint8_t *fichmem_datos(const fichmem *fm) {
  if (!ZUNDRA_NO_NULO(kUbicacion, fm)) return nullptr;
  return fm->datos != nullptr ? fm->datos : kVacio;
}

uint32_t fichmem_longitud(const fichmem *fm) {
  if (!ZUNDRA_NO_NULO(kUbicacion, fm)) return 0;
  return fm->longitud;
}

void fichmem_destruye(fichmem **fm) {
  if (!ZUNDRA_NO_NULO(kUbicacion, fm)) return;
  if (*fm == nullptr) return;
  if (*fm == &fallido_comun) {
    *fm = nullptr;
    return;
  }
  std::free((*fm)->datos);
  std::free(*fm);
  *fm = nullptr;
  vivos.fetch_sub(1, std::memory_order_relaxed);
}

qb_logico fichmem_sonIguales(const fichmem *a, const fichmem *b) {
  bool bien_a = ZUNDRA_NO_NULO(kUbicacion, a);
  bool bien_b = ZUNDRA_NO_NULO(kUbicacion, b);
  if (!bien_a || !bien_b) return FALSO;
  if (a->fallido || b->fallido) return FALSO;
  if (a->longitud != b->longitud) return FALSO;
  if (a->longitud == 0 || a == b) return CIERTO;
  if (a->crc_conocido && b->crc_conocido && a->crc != b->crc) return FALSO;
  return std::memcmp(a->datos, b->datos, a->longitud) == 0 ? CIERTO : FALSO;
}

uint32_t fichmem_calcula_crc32(const fichmem *fm) {
  if (!ZUNDRA_NO_NULO(kUbicacion, fm)) return 0;
  if (fm->crc_conocido) return fm->crc;
  return zundra_crc32::calcula(0, fm->datos != nullptr ? fm->datos : kVacio, fm->longitud);
}

uint32_t quibio_crc32(uint32_t crc, const void *datos, uint32_t num) {
  if (datos == nullptr) {
    // zlib's crc32(crc, NULL, 0) gives the initial value, 0.
    if (num > 0) ZUNDRA_NO_NULO(kUbicacion, datos);
    return 0;
  }
  return zundra_crc32::calcula(crc, datos, num);
}

uint8_t *fichmem_nousar_reserva(fichmem *fm, uint32_t capacidad) {
  if (!ZUNDRA_NO_NULO(kUbicacion, fm)) return nullptr;
  if (fm == &fallido_comun) return nullptr;
  if (!ZUNDRA_COMPRUEBA(kUbicacion, capacidad > 0)) return nullptr;
  // The caller may now write into the storage.
  fm->crc_conocido = false;
  if (capacidad <= fm->capacidad) return fm->datos;
  if (quibio::debe_fallar(quibio::Operacion::reserva)) return nullptr;
  void *p = std::realloc(fm->datos, capacidad);
  if (p == nullptr) return nullptr;
  fm->datos = static_cast<uint8_t *>(p);
  fm->capacidad = capacidad;
  return fm->datos;
}

qb_logico fichmem_nousar_fija_longitud(fichmem *fm, uint32_t longitud) {
  if (!ZUNDRA_NO_NULO(kUbicacion, fm)) return FALSO;
  if (!ZUNDRA_COMPRUEBA_TEXTO(kUbicacion, longitud <= fm->capacidad, "longitud <= capacidad"))
    return FALSO;
  fm->longitud = longitud;
  fm->crc_conocido = false;
  return CIERTO;
}

qb_logico fichmem_nousar_fija_longitud_crc32(fichmem *fm, uint32_t longitud, uint32_t crc) {
  if (!fichmem_nousar_fija_longitud(fm, longitud)) return FALSO;
  fm->crc_conocido = true;
  fm->crc = crc;
  return CIERTO;
}

fichmem *fichmem_nousar_crea_fallido(void) {
  fichmem *fm = fichmem_crea();
  if (fm == nullptr) return &fallido_comun;
  fm->fallido = true;
  return fm;
}

qb_logico fichmem_fallido(const fichmem *fm) {
  if (!ZUNDRA_NO_NULO(kUbicacion, fm)) return FALSO;
  return fm->fallido ? CIERTO : FALSO;
}

uint32_t fichmem_num_vivos(void) {
  return vivos.load(std::memory_order_relaxed);
}

}  // extern "C"
