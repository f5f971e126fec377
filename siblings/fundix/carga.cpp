// carga.cpp - the input of a reading context: a binary record or an
// editable text read from a file, or a memory file's bytes, made the
// context's input; and the binary record's header, filled in when a
// writing context closes and checked when a record is read.
#include <algorithm>
#include <cinttypes>

#include "fundix_interno.h"

namespace fundix {

namespace {

// How reading the rest of a file ended.
enum class Carga {
  hecha,        // all of it, in *datos
  mayor,        // more than a record may hold
  sin_memoria,  // the buffer could not be had (*pedido bytes)
  no_termina,   // it goes on past the size it had at opening
  fallo,        // a read error
};

// Reads the rest of a file into memory: one buffer of the size it has left
// (the size at opening) and one byte, to see that it ends there.  A file
// that fills that byte too is not read further: it grew, or it never ends
// (/proc/self/pagemap), and doubling after it would read without end.
Carga lee_todo(lc_fichero *f, uint8_t **datos, size_t *n, size_t *pedido) {
  *datos = nullptr;
  uint64_t quedan = lc_bytes_restantes(f);
  if (quedan >= kMaxRegistro) return Carga::mayor;
  size_t cap = static_cast<size_t>(quedan) + 1;
  uint8_t *d = static_cast<uint8_t *>(std::malloc(cap));
  if (d == nullptr) {
    *pedido = cap;
    return Carga::sin_memoria;
  }
  size_t len = lc_fread(f, d, static_cast<uint32_t>(cap));
  if (lc_hay_error(f) || len == cap) {
    std::free(d);
    return len == cap ? Carga::no_termina : Carga::fallo;
  }
  *datos = d;
  *n = len;
  return Carga::hecha;
}

// The checksum of a binary record: its header's first 12 bytes, then the
// fields.
uint32_t suma_de_control(const uint8_t *registro, size_t campos) {
  uint32_t crc = zundra_crc32::calcula(0, registro, kCubierta);
  return zundra_crc32::calcula(crc, registro + kCabecera, campos);
}

// Magic, version and the reserved bytes of a binary header.
bool cabecera_valida(quibsave *c, const uint8_t *cab) {
  if (std::memcmp(cab, kMagia, 4) != 0) {
    char visto[300];
    describe(visto, cab, 4);
    falla(c, __LINE__, "fundix: no es un registro binario: empieza por \"%s\" y no por \"QBSV\"",
          visto);
    return false;
  }
  uint16_t version = toma_le<uint16_t>(cab + 4);
  if (version != kVersion) {
    falla(c, __LINE__, "fundix: registro binario de la version %u; se lee la version %u", version,
          kVersion);
    return false;
  }
  if (toma_le<uint16_t>(cab + 6) != 0) {
    falla(c, __LINE__, "fundix: cabecera binaria no valida: los bytes reservados 6 y 7 no son 0");
    return false;
  }
  return true;
}

// A binary record read from a file: the header, then exactly the fields
// it announces (bytes after them stay in the file, for the closing at the
// end to see).  Nothing is allocated beyond what the file holds.
void bin_carga_fichero(quibsave *c) {
  uint8_t cab[kCabecera];
  uint32_t n = lc_fread(c->fichero, cab, kCabecera);
  if (n < kCabecera) {
    falla(c, __LINE__,
          "fundix: registro binario truncado: %" PRIu32 " bytes, sin cabecera completa", n);
    return;
  }
  if (!cabecera_valida(c, cab)) return;
  uint32_t campos = toma_le<uint32_t>(cab + 8);
  uint64_t quedan = lc_bytes_restantes(c->fichero);
  if (campos > quedan) {
    falla(c, __LINE__,
          "fundix: registro binario truncado: la cabecera anuncia %" PRIu32
          " bytes de campos y solo hay %" PRIu64,
          campos, quedan);
    return;
  }
  size_t total = kCabecera + campos;
  c->propio = static_cast<uint8_t *>(std::malloc(total));
  if (c->propio == nullptr) {
    falla(c, __LINE__, "fundix: %s para un registro de %zu bytes",
          zundra_comprueba::kMemoriaAgotada, total);
    return;
  }
  std::memcpy(c->propio, cab, kCabecera);
  n = lc_fread(c->fichero, c->propio + kCabecera, static_cast<uint32_t>(total - kCabecera));
  bin_prepara(c, c->propio, kCabecera + n);
}

// An editable text read from a file: all of it, in one buffer.
void texto_carga_fichero(quibsave *c) {
  size_t n = 0, pedido = 0;
  uint64_t quedan = lc_bytes_restantes(c->fichero);
  switch (lee_todo(c->fichero, &c->propio, &n, &pedido)) {
    case Carga::hecha:
      texto_prepara(c, c->propio, n);
      return;
    case Carga::mayor:
      falla(c, __LINE__,
            "fundix: fichero de texto editable de %" PRIu64 " bytes, mayor que un registro",
            quedan);
      break;
    case Carga::sin_memoria:
      falla(c, __LINE__, "fundix: %s para leer el fichero de texto editable (%zu bytes)",
            zundra_comprueba::kMemoriaAgotada, pedido);
      break;
    case Carga::no_termina:
      falla(c, __LINE__,
            "fundix: el fichero de texto editable no termina donde dice su tamanyo: se "
            "esperaban %" PRIu64 " bytes y hay mas; no se lee",
            quedan);
      break;
    case Carga::fallo:
      falla(c, __LINE__, "fundix: no se pudo leer el fichero de texto editable");
      break;
  }
  // Reported once: the bytes left are not reported again.
  lc_marca_fallo(c->fichero);
  texto_prepara(c, nullptr, 0);
}

// A failed memory file holds no record: its reading context starts in
// error.
bool fallido(quibsave *c, const fichmem *fm) {
  if (!fichmem_fallido(fm)) return false;
  c->inicio = c->pos = c->fin = fichmem_datos(fm);
  falla(
      c, __LINE__,
      "fundix: el fichero de memoria es el de una grabacion que fallo: no guarda ningun registro");
  return true;
}

}  // namespace

// Reads and drops what is left of a file whose record was bad: the error
// is reported once, and the closing at the end does not report the same
// file again for the bytes that were not read.  No further than the size
// it had at opening (and what the file took in with it): a source that
// never ends is not drained (the file is marked failed, so its closing
// does not look).
void descarta_resto(lc_fichero *f) {
  uint8_t basura[16384];
  uint64_t tope = lc_bytes_restantes(f);
  while (tope > 0) {
    uint32_t pide = static_cast<uint32_t>(std::min<uint64_t>(tope, sizeof basura));
    uint32_t n = lc_fread(f, basura, pide);
    tope -= n;
    if (n < pide) break;
  }
}

// Fills in the header of a whole binary record (one whose buffer did not
// run out of memory: that record fails instead).  The fields were folded
// as they were written: the checksum is their CRC put after the header's,
// with no pass over them.  *entero receives the CRC-32 of the whole record
// (header and fields), the memory file's; false when there is no header.
bool bin_termina(quibsave *c, uint32_t *entero) {
  Buffer &b = c->salida;
  uint8_t *cab = b.datos;
  if (cab == nullptr) return false;
  size_t campos = b.longitud - kCabecera;
  std::memcpy(cab, kMagia, 4);
  pon_le<uint16_t>(cab + 4, kVersion);
  pon_le<uint16_t>(cab + 6, 0);
  pon_le<uint32_t>(cab + 8, static_cast<uint32_t>(campos));
  bin_pliega(c);
  uint32_t cubierta = zundra_crc32::calcula(0, cab, kCubierta);
  pon_le<uint32_t>(cab + 12, zundra_crc32::combina(cubierta, c->crc, campos));
  uint32_t cabecera = zundra_crc32::calcula(cubierta, cab + kCubierta, kCabecera - kCubierta);
  *entero = zundra_crc32::combina(cabecera, c->crc, campos);
  return true;
}

void bin_prepara(quibsave *c, const uint8_t *datos, size_t n, const fichmem *fm) {
  c->inicio = c->pos = c->fin = datos;
  if (n < kCabecera) {
    falla(c, __LINE__, "fundix: registro binario truncado: %zu bytes, sin cabecera completa", n);
    return;
  }
  if (!cabecera_valida(c, datos)) return;
  uint32_t campos = toma_le<uint32_t>(datos + 8);
  if (campos > n - kCabecera) {
    falla(c, __LINE__,
          "fundix: registro binario truncado: la cabecera anuncia %" PRIu32
          " bytes de campos y solo hay %" PRIu64,
          campos, static_cast<uint64_t>(n - kCabecera));
    return;
  }
  uint32_t esperado = toma_le<uint32_t>(datos + 12);
  uint32_t calculado;
  if (fm != nullptr && n == kCabecera + campos) {
    // The memory file holds the record alone: its CRC-32 (known already
    // when it was received or written here) covers the header's 16 bytes
    // and the fields, the record's checksum its first 12 and the fields.
    // A CRC combined is linear in the first part's, so the two differ by
    // the difference of their header CRCs moved over the fields.
    uint32_t cubierta = zundra_crc32::calcula(0, datos, kCubierta);
    uint32_t cabecera = zundra_crc32::calcula(cubierta, datos + kCubierta, kCabecera - kCubierta);
    calculado = fichmem_calcula_crc32(fm) ^ zundra_crc32::combina(cubierta ^ cabecera, 0, campos);
  } else {
    calculado = suma_de_control(datos, campos);
  }
  if (esperado != calculado) {
    falla(c, __LINE__,
          "fundix: suma de control erronea: el registro dice %08" PRIx32
          " y su contenido da %08" PRIx32,
          esperado, calculado);
    return;
  }
  c->pos = datos + kCabecera;
  c->fin = c->pos + campos;
  c->sobrantes = n - kCabecera - campos;
}

void carga_fichero(quibsave *c) {
  if (c->codificacion == Codificacion::binaria) {
    bin_carga_fichero(c);
    if (c->error) descarta_resto(c->fichero);
  } else {
    texto_carga_fichero(c);
  }
}

void carga_fichmem(quibsave *c, const fichmem *fm) {
  if (fallido(c, fm)) return;
  if (c->codificacion == Codificacion::binaria) {
    bin_prepara(c, fichmem_datos(fm), fichmem_longitud(fm), fm);
  } else {
    texto_prepara(c, fichmem_datos(fm), fichmem_longitud(fm));
  }
}

}  // namespace fundix
