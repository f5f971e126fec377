// contexto.cpp - registration contexts: making them over files and memory
// files, checking a binary record as it is loaded, committing what a
// writing context built, the closings, the error state and live counts.
#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <new>

#include "fundix_interno.h"

namespace fundix {

namespace {

std::atomic<uint32_t> contextos_vivos{0};

quibsave *crea(Codificacion cod, Medio medio, bool lectura) {
  quibsave *c = new (std::nothrow) quibsave(cod, medio, lectura);
  if (c == nullptr) {
    ZUNDRA_SIN_MEMORIA(kUbicacion, "el contexto");
    return nullptr;
  }
  contextos_vivos.fetch_add(1, std::memory_order_relaxed);
  // A memory file being written is built in place (without one, in a
  // buffer of its own, copied at the closing).
  if (!lectura && medio == Medio::fichmem) c->salida.almacen = fichmem_crea();
  if (!lectura && cod == Codificacion::binaria) {
    // The header is filled in when the record is complete.
    if (uint8_t *cab = c->salida.hueco(kCabecera)) std::memset(cab, 0, kCabecera);
  }
  return c;
}

void destruye(quibsave *c) {
  delete c;
  contextos_vivos.fetch_sub(1, std::memory_order_relaxed);
}

// The checksum of a binary record: its header's first 12 bytes, then the
// fields.
uint32_t suma_de_control(const uint8_t *registro, size_t campos) {
  uint32_t crc = zundra_crc32::calcula(0, registro, kCubierta);
  return zundra_crc32::calcula(crc, registro + kCabecera, campos);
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

// The checks every closing makes; false when the record did not move
// whole.
bool cierre_correcto(quibsave *c) {
  if (!c->error && c->profundidad != 0) {
    falla(c, __LINE__, "fundix: %" PRIu32 " secuencia(s) sin cerrar con quibsave_fin_secuencia",
          c->profundidad);
  }
  if (!c->error && !c->lectura && c->salida.fallo) {
    falla(c, __LINE__, "fundix: %s para el registro (o mayor de 4 GiB)",
          zundra_comprueba::kMemoriaAgotada);
  }
  return !c->error;
}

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

}  // namespace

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

void falla(quibsave *c, int linea_fuente, const char *formato, ...) {
  if (c->error) return;
  c->error = true;
  char texto[768];
  va_list args;
  va_start(args, formato);
  std::vsnprintf(texto, sizeof texto, formato, args);
  va_end(args);
  zundra_comprueba::informa(texto, kUbicacion, linea_fuente);
}

void abre_nivel(quibsave *c, size_t nombre, size_t nlen, uint32_t num, size_t donde) {
  ++c->profundidad;
  if (c->niveles.size() + 1 != c->profundidad) return;  // memory ran out before
  try {
    Nivel &n = c->niveles.emplace_back();
    n.num = num;
    n.donde = donde;
    n.nombre = nombre;
    n.nlen = static_cast<uint8_t>(nlen);
  } catch (...) {
    falla(c, __LINE__, "fundix: %s para una secuencia", zundra_comprueba::kMemoriaAgotada);
  }
}

void nombre_nivel(const quibsave *c, const Nivel &n, char *destino) {
  const uint8_t *base = c->lectura ? c->inicio : c->salida.datos;
  size_t tope = c->lectura ? static_cast<size_t>(c->fin - c->inicio) : c->salida.longitud;
  if (base == nullptr || n.nombre > tope || n.nlen > tope - n.nombre) {
    std::strcpy(destino, "?");
  } else {
    describe(destino, base + n.nombre, n.nlen);
  }
}

size_t sin_leer(const quibsave *c, char *donde) {
  if (c->codificacion == Codificacion::binaria) {
    size_t n = static_cast<size_t>(c->fin - c->pos) + c->sobrantes;
    // Where it starts is written only when something is left.
    if (n != 0) std::snprintf(donde, 40, "el byte %zu", static_cast<size_t>(c->pos - c->inicio));
    return n;
  }
  uint32_t linea = c->linea;
  for (const uint8_t *p = c->pos; p < c->fin;) {
    const uint8_t *e = static_cast<const uint8_t *>(std::memchr(p, '\n', c->fin - p));
    if (e == nullptr) e = c->fin;
    ++linea;
    const uint8_t *q = p;
    while (q < e && (*q == ' ' || *q == '\t' || *q == '\r')) ++q;
    if (q < e && *q != '#') {
      std::snprintf(donde, 40, "la linea %" PRIu32, linea);
      return static_cast<size_t>(c->fin - p);
    }
    p = e + 1;
  }
  return 0;
}

void describe(char *destino, const uint8_t *texto, size_t longitud) {
  size_t j = 0;
  for (size_t i = 0; i < longitud && i < 64; ++i) {
    uint8_t b = texto[i];
    if (b >= 0x20 && b < 0x7F) {
      destino[j++] = static_cast<char>(b);
    } else {
      std::snprintf(destino + j, 5, "\\x%02x", b);
      j += 4;
    }
  }
  if (longitud > 64) {
    std::memcpy(destino + j, "...", 3);
    j += 3;
  }
  destino[j] = '\0';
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

}  // namespace fundix

using namespace fundix;

// A context of encoding cod over a file, in the file's direction; nullptr
// after a report (with the caller's line) for a NULL file, or when memory
// ran out.
static quibsave *crea_de_fichero(lc_fichero *fichero, Codificacion cod, int linea) {
  if (!ZUNDRA_NO_NULO_EN(kUbicacion, fichero, linea)) return nullptr;
  quibsave *c = crea(cod, Medio::fichero, lc_es_lectura(fichero) != 0);
  if (c == nullptr) {
    // Reported: a file written keeps its old content, and the closing at
    // the end of a file read reports nothing more.
    lc_marca_fallo(fichero);
    return nullptr;
  }
  c->fichero = fichero;
  return c;
}

extern "C" {

quibsave *quibsave_registra_bin(lc_fichero *fichero) {
  quibsave *c = crea_de_fichero(fichero, Codificacion::binaria, __LINE__);
  if (c == nullptr) return nullptr;
  if (c->lectura) {
    bin_carga_fichero(c);
    if (c->error) descarta_resto(fichero);
  }
  return c;
}

quibsave *quibsave_registra_texto_editable(lc_fichero *fichero) {
  quibsave *c = crea_de_fichero(fichero, Codificacion::texto, __LINE__);
  if (c == nullptr) return nullptr;
  if (c->lectura) {
    size_t n = 0, pedido = 0;
    uint64_t quedan = lc_bytes_restantes(fichero);
    switch (lee_todo(fichero, &c->propio, &n, &pedido)) {
      case Carga::hecha:
        texto_prepara(c, c->propio, n);
        return c;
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
    lc_marca_fallo(fichero);
    texto_prepara(c, nullptr, 0);
  }
  return c;
}

qb_logico quibsave_libera(quibsave **contexto) {
  if (!ZUNDRA_NO_NULO(kUbicacion, contexto) || !ZUNDRA_NO_NULO(kUbicacion, *contexto)) {
    return FALSO;
  }
  quibsave *c = *contexto;
  *contexto = nullptr;
  if (c->medio != Medio::fichero) {
    zundra_comprueba::informa("fundix: quibsave_libera con un contexto de fichero de memoria",
                              kUbicacion, __LINE__);
    destruye(c);
    return FALSO;
  }
  bool ok = cierre_correcto(c);
  if (c->lectura) {
    if (!ok) {
      // Reported once: the closing at the end does not report the rest
      // of a file whose record was bad.
      if (c->codificacion == Codificacion::binaria) descarta_resto(c->fichero);
      lc_marca_fallo(c->fichero);  // and the closing gives 0
    } else {
      // What the callback did not consume, for the closing at the end.
      char donde[40];
      size_t n = sin_leer(c, donde);
      if (n != 0) lc_nousar_quedan_sin_leer(c->fichero, n, donde);
    }
  } else {
    if (ok) {
      uint32_t entero = 0;
      if (c->codificacion == Codificacion::binaria) bin_termina(c, &entero);
      if (c->salida.longitud > 0 &&
          !lc_fwrite(c->fichero, c->salida.datos, static_cast<uint32_t>(c->salida.longitud))) {
        // The file knows why and under what name: its closing reports
        // the failed write once (or whoever marked it failed did).
        c->error = true;
        ok = false;
      }
    }
    // The file sibling then keeps the old file when it is closed.
    if (!ok) lc_marca_fallo(c->fichero);
  }
  destruye(c);
  return ok ? CIERTO : FALSO;
}

// A failed memory file holds no record: its reading context starts in
// error.
static bool fallido(quibsave *c, const fichmem *fm) {
  if (!fichmem_fallido(fm)) return false;
  c->inicio = c->pos = c->fin = fichmem_datos(fm);
  falla(
      c, __LINE__,
      "fundix: el fichero de memoria es el de una grabacion que fallo: no guarda ningun registro");
  return true;
}

// A reading context of encoding cod over fm; nullptr after a report (with
// the caller's line) for a NULL fm, or when memory ran out.  *leer says
// whether fm holds a record to prepare.
static quibsave *crea_de_fichmem(const fichmem *fm, Codificacion cod, int linea, bool *leer) {
  *leer = false;
  if (!ZUNDRA_NO_NULO_EN(kUbicacion, fm, linea)) return nullptr;
  quibsave *c = crea(cod, Medio::fichmem, true);
  *leer = c != nullptr && !fallido(c, fm);
  return c;
}

quibsave *quibsave_fichmem_para_lectura(const fichmem *fm) {
  bool leer = false;
  quibsave *c = crea_de_fichmem(fm, Codificacion::binaria, __LINE__, &leer);
  if (leer) bin_prepara(c, fichmem_datos(fm), fichmem_longitud(fm), fm);
  return c;
}

quibsave *quibsave_fichmem_texto_para_lectura(const fichmem *fm) {
  bool leer = false;
  quibsave *c = crea_de_fichmem(fm, Codificacion::texto, __LINE__, &leer);
  if (leer) texto_prepara(c, fichmem_datos(fm), fichmem_longitud(fm));
  return c;
}

static qb_logico cierra_lectura(quibsave **contexto, bool al_final) {
  if (!ZUNDRA_NO_NULO(kUbicacion, contexto) || !ZUNDRA_NO_NULO(kUbicacion, *contexto)) {
    return FALSO;
  }
  quibsave *c = *contexto;
  *contexto = nullptr;
  if (c->medio != Medio::fichmem || !c->lectura) {
    zundra_comprueba::informa("fundix: no es un contexto de lectura de un fichero de memoria",
                              kUbicacion, __LINE__);
    if (c->medio == Medio::fichero && !c->lectura) lc_marca_fallo(c->fichero);
    destruye(c);
    return FALSO;
  }
  bool ok = cierre_correcto(c);
  if (ok && al_final) {
    // The same words as the closing at the end of a file (quibio).
    char donde[40];
    size_t n = sin_leer(c, donde);
    if (n != 0) {
      falla(c, __LINE__, "fundix: quedan %zu bytes sin leer en el fichero de memoria, desde %s", n,
            donde);
    }
    ok = !c->error;
  }
  destruye(c);
  return ok ? CIERTO : FALSO;
}

qb_logico quibsave_cierra_fichmem_para_lectura(quibsave **contexto) {
  return cierra_lectura(contexto, false);
}

qb_logico quibsave_cierra_fichmem_para_lectura_al_final(quibsave **contexto) {
  return cierra_lectura(contexto, true);
}

quibsave *quibsave_fichmem_para_escritura(void) {
  return crea(Codificacion::binaria, Medio::fichmem, false);
}

quibsave *quibsave_fichmem_texto_para_escritura(void) {
  return crea(Codificacion::texto, Medio::fichmem, false);
}

fichmem *quibsave_cierra_fichmem_para_escritura(quibsave **contexto) {
  // Every path gives a memory file: a failed one when no whole record
  // was written.
  if (!ZUNDRA_NO_NULO(kUbicacion, contexto) || !ZUNDRA_NO_NULO(kUbicacion, *contexto)) {
    return fichmem_nousar_crea_fallido();
  }
  quibsave *c = *contexto;
  *contexto = nullptr;
  if (c->medio != Medio::fichmem || c->lectura) {
    zundra_comprueba::informa("fundix: no es un contexto de escritura en un fichero de memoria",
                              kUbicacion, __LINE__);
    if (c->medio == Medio::fichero && !c->lectura) lc_marca_fallo(c->fichero);
    destruye(c);
    return fichmem_nousar_crea_fallido();
  }
  fichmem *fm = nullptr;
  if (cierre_correcto(c)) {
    if (c->codificacion == Codificacion::binaria) {
      uint32_t entero = 0;
      fm = c->salida.entrega(bin_termina(c, &entero) ? &entero : nullptr);
    } else {
      fm = c->salida.entrega();
    }
  }
  if (fm == nullptr) {
    // An error, or no memory for the result (then reported here).
    if (!c->error)
      falla(c, __LINE__, "fundix: %s para el registro", zundra_comprueba::kMemoriaAgotada);
    fm = fichmem_nousar_crea_fallido();
  }
  destruye(c);
  return fm;
}

qb_logico quibsave_es_lectura(const quibsave *contexto) {
  if (!ZUNDRA_NO_NULO(kUbicacion, contexto)) return FALSO;
  return contexto->lectura ? CIERTO : FALSO;
}

qb_logico quibsave_en_error(const quibsave *contexto) {
  if (!ZUNDRA_NO_NULO(kUbicacion, contexto)) return FALSO;
  return contexto->error ? CIERTO : FALSO;
}

void quibsave_marca_error(quibsave *contexto, const char *motivo) {
  if (!ZUNDRA_NO_NULO(kUbicacion, contexto)) return;
  falla(contexto, __LINE__, "fundix: registro marcado con error: %s",
        motivo != nullptr ? motivo : "(sin motivo)");
}

void quibsave_marca_error_informado(quibsave *contexto) {
  if (!ZUNDRA_NO_NULO(kUbicacion, contexto)) return;
  contexto->error = true;
}

uint32_t quibsave_num_contextos_vivos(void) {
  return contextos_vivos.load(std::memory_order_relaxed);
}

}  // extern "C"
