// vida.cpp - the life of a registration context: making it over a file
// or a memory file (its input loaded by carga.cpp), the closings that
// commit what a writing context built or check what a reading one left,
// and the count of live contexts.
#include <atomic>
#include <cinttypes>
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

// What a reading context left unused: the bytes from the first one the
// callback did not consume to the end of the input (binary: unread fields
// and bytes after the record; text: from the first line that is neither
// blank nor a comment), and where they start ("el byte 40", "la linea
// 7"; donde: 40 bytes).  0 when all was consumed.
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

}  // namespace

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
  if (c != nullptr && c->lectura) carga_fichero(c);
  return c;
}

quibsave *quibsave_registra_texto_editable(lc_fichero *fichero) {
  quibsave *c = crea_de_fichero(fichero, Codificacion::texto, __LINE__);
  if (c != nullptr && c->lectura) carga_fichero(c);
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

// A reading context of encoding cod over fm, its input loaded; nullptr
// after a report (with the caller's line) for a NULL fm, or when memory
// ran out.
static quibsave *crea_de_fichmem(const fichmem *fm, Codificacion cod, int linea) {
  if (!ZUNDRA_NO_NULO_EN(kUbicacion, fm, linea)) return nullptr;
  quibsave *c = crea(cod, Medio::fichmem, true);
  if (c != nullptr) carga_fichmem(c, fm);
  return c;
}

quibsave *quibsave_fichmem_para_lectura(const fichmem *fm) {
  return crea_de_fichmem(fm, Codificacion::binaria, __LINE__);
}

quibsave *quibsave_fichmem_texto_para_lectura(const fichmem *fm) {
  return crea_de_fichmem(fm, Codificacion::texto, __LINE__);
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

uint32_t quibsave_num_contextos_vivos(void) {
  return contextos_vivos.load(std::memory_order_relaxed);
}

}  // extern "C"
