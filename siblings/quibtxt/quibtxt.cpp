// quibtxt.cpp - text writers over a file or over memory.
//
// Both kinds keep their bytes in one buffer: a memory writer's buffer is
// the whole text, grown geometrically; a file writer's is a fixed block
// that goes with one system write, when it fills, to an exclusive
// temporary beside the target, which closing commits over the target
// (the system layer, sistema.h): the target is replaced whole or left as
// it was.
#include "quibtxt.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "comprueba.h"
#include "guarda.h"
#include "sistema.h"

namespace {

constexpr const char *kUbicacion = "quibtxt";

// Size of a file writer's block, and the first size of a memory text.
constexpr size_t kBloqueFichero = 64 * 1024;
constexpr size_t kInicialMemoria = 256;
// A memory text must keep its length in 32 bits, NUL included.
constexpr size_t kMaxMemoria = 0xFFFFFFFEu;

}  // namespace

struct ctxt_escritor {
  char *datos;                       // memory: the text so far; file: the pending block
  size_t usados;                     // bytes in datos
  size_t capacidad;                  // bytes datos can hold
  zundra_sistema::Abierto *fichero;  // the temporary written; nullptr for a memory writer
  char *nombre;                      // file name, for the reports
  bool crlf;                         // a line feed is written as CR LF
  bool linea_abierta;                // the current line holds text not yet ended
  bool ultimo_cr;                    // the last byte given was a CR (CR LF mode)
  bool error;                        // a write failed: later output is dropped
};

namespace {

// Writes n bytes to a file writer's temporary; a failure is kept.  Memory
// that runs out while the system's reason is worded is reported, and
// counts as a failure.
void escribe_fichero(ctxt_escritor *e, const char *bytes, size_t n) {
  if (e->error) return;
  bool bien = false;
  zundra_guarda::guarda_sin_valor(kUbicacion, __LINE__, [&] {
    std::string motivo;
    bien = zundra_sistema::metodos().escribe(*e->fichero, bytes, n, motivo);
  });
  if (!bien) e->error = true;
}

// Sends the pending block of a file writer to its file.
void vacia(ctxt_escritor *e) {
  if (e->usados == 0) return;
  escribe_fichero(e, e->datos, e->usados);
  e->usados = 0;
}

// Grows a memory text so that it holds n more bytes and a NUL.
bool crece(ctxt_escritor *e, size_t n) {
  if (n > kMaxMemoria - e->usados) return false;
  size_t necesaria = e->usados + n + 1;
  if (necesaria <= e->capacidad) return true;
  size_t nueva = e->capacidad == 0 ? kInicialMemoria : e->capacidad;
  while (nueva < necesaria) nueva = nueva > kMaxMemoria / 2 ? kMaxMemoria + 1 : nueva * 2;
  void *p = std::realloc(e->datos, nueva);
  if (p == nullptr) return false;
  e->datos = static_cast<char *>(p);
  e->capacidad = nueva;
  return true;
}

// Appends n bytes as they are.
void pon(ctxt_escritor *e, const char *bytes, size_t n) {
  if (e->error || n == 0) return;
  if (e->fichero == nullptr) {
    if (!crece(e, n)) {
      e->error = true;
      return;
    }
  } else if (n > e->capacidad - e->usados) {
    vacia(e);
    if (n >= e->capacidad) {
      escribe_fichero(e, bytes, n);
      return;
    }
  }
  std::memcpy(e->datos + e->usados, bytes, n);
  e->usados += n;
}

// Appends text: in CR LF mode each line feed not preceded by a CR gets
// one, so every line of the output ends alike.
void escribe(ctxt_escritor *e, const char *texto, size_t n) {
  if (n == 0) return;
  if (!e->crlf) {
    pon(e, texto, n);
    return;
  }
  const char *p = texto;
  const char *fin = texto + n;
  bool antes_cr = e->ultimo_cr;
  while (p < fin) {
    const char *lf = static_cast<const char *>(std::memchr(p, '\n', fin - p));
    if (lf == nullptr) {
      pon(e, p, fin - p);
      break;
    }
    bool cr = lf > p ? lf[-1] == '\r' : antes_cr;
    pon(e, p, lf - p);
    pon(e, cr ? "\n" : "\r\n", cr ? 1 : 2);
    p = lf + 1;
  }
  e->ultimo_cr = fin[-1] == '\r';
}

void fin_de_linea(ctxt_escritor *e) {
  escribe(e, "\n", 1);
  e->linea_abierta = false;
}

ctxt_escritor *nuevo(qb_logico fin_crlf, size_t capacidad) {
  auto *e = new (std::nothrow) ctxt_escritor{};
  if (e == nullptr) return nullptr;
  e->crlf = fin_crlf == CIERTO;
  if (capacidad > 0) {
    e->datos = static_cast<char *>(std::malloc(capacidad));
    if (e->datos == nullptr) {
      delete e;
      return nullptr;
    }
    e->capacidad = capacidad;
  }
  return e;
}

// Frees a writer; a file writer's temporary still open is closed and
// removed (the target stays as it was).
void libera(ctxt_escritor *e) {
  if (e->fichero != nullptr) {
    const zundra_sistema::Metodos &m = zundra_sistema::metodos();
    if (e->fichero->mango != zundra_sistema::kSinMango) {
      m.cierra(*e->fichero, nullptr);
      m.borra_temporal(*e->fichero);
    }
    m.suelta_carpeta(*e->fichero);
    delete e->fichero;
  }
  std::free(e->datos);
  std::free(e->nombre);
  delete e;
}

// Reports that the file nombre cannot be written, as
// fopen("nombre", "wb") != NULL: and the reason.
void informa_apertura(const char *nombre, const std::string &motivo) {
  std::string texto = std::string("fopen(\"") + nombre + "\", \"wb\") != NULL: " + motivo;
  ZUNDRA_INFORMA(kUbicacion, texto.c_str());
}

// A writer to the file nombre (not NULL); NULL, reported, when it cannot be made.
ctxt_escritor *crea_en_fichero(const char *nombre, qb_logico fin_crlf) {
  // The name read as the file library reads it, the same refusals.
  zundra_sistema::Ruta ruta;
  if (const char *no_vale = zundra_sistema::ruta_de_estrecho(nombre, ruta)) {
    informa_apertura(nombre, no_vale);
    return nullptr;
  }
  // Freed (its temporary removed) on every way out but success.
  std::unique_ptr<ctxt_escritor, void (*)(ctxt_escritor *)> e(nuevo(fin_crlf, kBloqueFichero),
                                                              libera);
  size_t largo = std::strlen(nombre);
  char *copia = e != nullptr ? static_cast<char *>(std::malloc(largo + 1)) : nullptr;
  if (copia != nullptr) {
    std::memcpy(copia, nombre, largo + 1);
    e->nombre = copia;
    e->fichero = new (std::nothrow) zundra_sistema::Abierto;
  }
  if (copia == nullptr || e->fichero == nullptr) {
    ZUNDRA_SIN_MEMORIA(kUbicacion, "el escritor");
    return nullptr;
  }
  std::string motivo;
  if (!zundra_sistema::metodos().crea_temporal(ruta, *e->fichero, motivo)) {
    informa_apertura(nombre, motivo);
    return nullptr;
  }
  return e.release();
}

}  // namespace

extern "C" {

ctxt_escritor *ctxt_crea_en_fichero(const char *nombre, qb_logico fin_crlf) {
  if (!ZUNDRA_NO_NULO(kUbicacion, nombre)) return nullptr;
  return zundra_guarda::guarda<ctxt_escritor *>(nullptr, kUbicacion, __LINE__,
                                                [&] { return crea_en_fichero(nombre, fin_crlf); });
}

ctxt_escritor *ctxt_crea_en_memoria(qb_logico fin_crlf) {
  ctxt_escritor *e = nuevo(fin_crlf, kInicialMemoria);
  if (e == nullptr) ZUNDRA_SIN_MEMORIA(kUbicacion, "el escritor");
  return e;
}

void ctxt_escr_string(const char *texto, ctxt_escritor *escritor) {
  if (!ZUNDRA_NO_NULO(kUbicacion, escritor) || !ZUNDRA_NO_NULO(kUbicacion, texto)) {
    return;
  }
  escribe(escritor, texto, std::strlen(texto));
  fin_de_linea(escritor);
}

void ctxt_escr_string_sin_salto_de_linea(const char *texto, ctxt_escritor *escritor) {
  if (!ZUNDRA_NO_NULO(kUbicacion, escritor) || !ZUNDRA_NO_NULO(kUbicacion, texto)) {
    return;
  }
  escribe(escritor, texto, std::strlen(texto));
  escritor->linea_abierta = true;
}

void ctxt_escr_fin_linea(ctxt_escritor *escritor) {
  if (!ZUNDRA_NO_NULO(kUbicacion, escritor)) return;
  fin_de_linea(escritor);
}

qb_logico ctxt_linea_abierta(const ctxt_escritor *escritor) {
  if (!ZUNDRA_NO_NULO(kUbicacion, escritor)) return FALSO;
  return escritor->linea_abierta ? CIERTO : FALSO;
}

const char *ctxt_texto_memoria(const ctxt_escritor *escritor, uint32_t *longitud) {
  if (longitud != nullptr) *longitud = 0;
  if (!ZUNDRA_NO_NULO(kUbicacion, escritor)) return nullptr;
  if (escritor->fichero != nullptr) return nullptr;
  // The buffer always has room for the NUL (crece keeps one byte spare).
  escritor->datos[escritor->usados] = '\0';
  if (longitud != nullptr) *longitud = static_cast<uint32_t>(escritor->usados);
  return escritor->datos;
}

qb_logico ctxt_sin_error(const ctxt_escritor *escritor) {
  if (!ZUNDRA_NO_NULO(kUbicacion, escritor)) return FALSO;
  return escritor->error ? FALSO : CIERTO;
}

qb_logico ctxt_cierra(ctxt_escritor **escritor) {
  if (!ZUNDRA_NO_NULO(kUbicacion, escritor) || !ZUNDRA_NO_NULO(kUbicacion, *escritor)) {
    return FALSO;
  }
  ctxt_escritor *e = *escritor;
  *escritor = nullptr;
  const bool es_fichero = e->fichero != nullptr;
  if (es_fichero) {
    // Committed over the target only when every byte went; else the
    // temporary is removed and the target stays as it was.
    vacia(e);
    bool confirmado = false;
    zundra_guarda::guarda_sin_valor(kUbicacion, __LINE__, [&] {
      std::string fallo;
      confirmado = zundra_sistema::confirma(*e->fichero, !e->error, fallo);
      zundra_sistema::metodos().termina_carpeta(*e->fichero, confirmado);
    });
    if (!confirmado) e->error = true;
  }
  bool bien = !e->error;
  if (!bien) {
    zundra_guarda::guarda_sin_valor(kUbicacion, __LINE__, [&] {
      std::string texto = es_fichero ? std::string("escritura completa de \"") + e->nombre + "\""
                                     : std::string("escritura completa en memoria");
      ZUNDRA_INFORMA(kUbicacion, texto.c_str());
    });
  }
  libera(e);
  return bien ? CIERTO : FALSO;
}

}  // extern "C"

extern "C" void *ctxt_nousar_sistema(void) {
  return &zundra_sistema::metodos();
}
