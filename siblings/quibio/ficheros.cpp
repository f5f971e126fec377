// ficheros.cpp - files opened by a wide name read as a Windows path:
// buffered reading of regular files (text mode turns CR LF into LF), and
// writing to a temporary beside the target that closing flushes and
// renames over it, so the target is replaced whole or not at all; the
// temporaries of writers that died are removed.  The system calls go
// through the system layer's table (sistema.h).
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "guarda.h"
#include "quibio.h"
#include "quibio_interno.h"
#include "sistema.h"

namespace {

namespace sistema = zundra_sistema;
using sistema::Ruta;

// Size of each file's buffer; reads and writes at least this long go
// straight between the caller's memory and the system.
constexpr size_t kBuffer = 64 * 1024;
// A write at least this long, with nothing buffered, goes straight too.
constexpr size_t kDirecto = 16 * 1024;

std::atomic<uint32_t> abiertos{0};

}  // namespace

// An open file.
struct lc_fichero {
  zundra_sistema::Abierto s;  // the system file, unbuffered (the buffer is buf)
  bool lectura = false;       // opened "rb" or "rt"
  bool texto = false;         // text mode: CR LF reads as LF
  bool error = false;         // a read or write on the file failed
  bool marcado = false;       // marked failed (lc_marca_fallo or a bad argument)
  bool fin_sistema = false;   // reading: the system reported the end
  std::unique_ptr<uint8_t[]> buf;
  size_t ini = 0;                      // reading: first unread byte in buf
  size_t fin = 0;                      // end of the bytes in buf (to read, or to write)
  uint64_t tam = 0;                    // reading: the size of the file when it was opened
  uint64_t del_sistema = 0;            // reading: bytes received from the system
  std::basic_string<qb_wchar> nombre;  // the name as given, for reports (made narrow in them)
  std::string ubicacion;               // the caller's location, for reports about this file
  bool sin_ubicacion = false;          // the caller gave NULL as location
  int linea = 0;                       // the caller's line
  std::string fallo;                   // writing: the first step that failed, and why
  uint64_t sin_leer = 0;               // reading: bytes taken in but left unread by the reader
  std::string desde;                   // reading: where they start, for the report

  lc_fichero() = default;
  lc_fichero(const lc_fichero &) = delete;
  lc_fichero &operator=(const lc_fichero &) = delete;
  // A file still open here is one whose closing memory cut short: a
  // reader is closed, a writer's temporary removed (the target stays).
  // The system calls are guarded: memory that runs out in them is
  // reported, and never ends the process from a destructor.
  ~lc_fichero() {
    zundra_guarda::guarda_sin_valor(sin_ubicacion ? nullptr : ubicacion.c_str(), linea, [&] {
      const zundra_sistema::Metodos &m = zundra_sistema::metodos();
      if (s.mango != zundra_sistema::kSinMango) {
        m.cierra(s, nullptr);
        if (!lectura) m.borra_temporal(s);
      }
      m.suelta_carpeta(s);
    });
  }
};

namespace {

// The caller's location of a file, for the reports about it.
const char *ubicacion_de(const lc_fichero &f) {
  return f.sin_ubicacion ? nullptr : f.ubicacion.c_str();
}

void informa(const lc_fichero &f, const std::string &texto) {
  zundra_comprueba::informa(texto.c_str(), ubicacion_de(f), f.linea);
}

// Records the first failed step of a write.  The text is built before
// the file is marked, so that memory running out here leaves the file
// as it was, for the caller's guard to mark.
void falla(lc_fichero &f, const char *paso, const std::string &motivo) {
  if (f.fallo.empty()) f.fallo = std::string(paso) + " (" + motivo + ")";
  f.error = true;
}

// Mode text: true and the mode's flags for the four modes accepted.
bool lee_modo(const qb_wchar *modo, bool &lectura, bool &texto) {
  static const struct {
    const char *texto;
    bool lectura, es_texto;
  } kModos[] = {
      {"rb", true, false}, {"rt", true, true}, {"w+b", false, false}, {"w+t", false, true}};
  for (const auto &m : kModos) {
    size_t i = 0;
    while (m.texto[i] != 0 && modo[i] == static_cast<qb_wchar>(m.texto[i])) ++i;
    if (m.texto[i] == 0 && modo[i] == 0) {
      lectura = m.lectura;
      texto = m.es_texto;
      return true;
    }
  }
  return false;
}

lc_fichero *abre(const qb_wchar *nombre, const qb_wchar *modo, const char *ubicacion, int linea) {
  if (!ZUNDRA_NO_NULO_EN(ubicacion, nombre, linea) || !ZUNDRA_NO_NULO_EN(ubicacion, modo, linea)) {
    return nullptr;
  }
  auto f = std::make_unique<lc_fichero>();
  if (!lee_modo(modo, f->lectura, f->texto)) {
    std::string texto = "modo de apertura \"" + quibio::a_estrecho(modo) +
                        "\" no valido (rb, rt, w+b o w+t) para \"" + quibio::a_estrecho(nombre) +
                        "\"";
    zundra_comprueba::informa(texto.c_str(), ubicacion, linea);
    return nullptr;
  }
  f->nombre = nombre;
  f->sin_ubicacion = ubicacion == nullptr;
  if (ubicacion != nullptr) f->ubicacion = ubicacion;
  f->linea = linea;
  std::string motivo;
  f->buf.reset(new (std::nothrow) uint8_t[kBuffer]);
  bool abierto = false;
  if (f->buf == nullptr) {
    motivo = zundra_comprueba::kMemoriaAgotada;
  } else {
    Ruta ruta;
    if (const char *no_vale = sistema::ruta_de(nombre, ruta)) {
      motivo = no_vale;
    } else if (f->lectura) {
      abierto = sistema::metodos().abre_lectura(ruta, f->s, &f->tam, motivo);
    } else {
      abierto = sistema::metodos().crea_temporal(ruta, f->s, motivo);
    }
  }
  if (!abierto) {
    informa(*f, "no se puede abrir \"" + quibio::a_estrecho(nombre) + "\" (" +
                    quibio::a_estrecho(modo) + "): " + motivo);
    return nullptr;
  }
  abiertos.fetch_add(1, std::memory_order_relaxed);
  return f.release();
}

// ---- reading ------------------------------------------------------------

size_t lee_sistema(lc_fichero &f, uint8_t *destino, size_t num) {
  size_t n = 0;
  if (!sistema::metodos().lee(f.s, destino, num, &n)) f.error = true;
  if (n < num) f.fin_sistema = true;
  f.del_sistema += n;
  return n;
}

// Moves the unread bytes to the start of the buffer and reads more after
// them; false when nothing more came.
bool rellena(lc_fichero &f) {
  if (f.fin_sistema) return false;
  size_t pendientes = f.fin - f.ini;
  if (f.ini > 0) {
    std::memmove(f.buf.get(), f.buf.get() + f.ini, pendientes);
    f.ini = 0;
    f.fin = pendientes;
  }
  size_t n = lee_sistema(f, f.buf.get() + f.fin, kBuffer - f.fin);
  f.fin += n;
  return n > 0;
}

size_t lee_binario(lc_fichero &f, uint8_t *destino, size_t num) {
  size_t hecho = 0;
  while (hecho < num) {
    if (f.ini == f.fin) {
      if (f.fin_sistema) break;
      if (num - hecho >= kBuffer) {
        hecho += lee_sistema(f, destino + hecho, num - hecho);
        continue;
      }
      if (!rellena(f)) break;
    }
    size_t n = std::min(num - hecho, f.fin - f.ini);
    std::memcpy(destino + hecho, f.buf.get() + f.ini, n);
    f.ini += n;
    hecho += n;
  }
  return hecho;
}

// Text mode: every CR LF of the file gives one LF; any other CR stays.
size_t lee_texto(lc_fichero &f, uint8_t *destino, size_t num) {
  size_t hecho = 0;
  while (hecho < num) {
    if (f.ini == f.fin && !rellena(f)) break;
    const uint8_t *p = f.buf.get() + f.ini;
    size_t n = std::min(num - hecho, f.fin - f.ini);
    const void *cr = std::memchr(p, '\r', n);
    if (cr == nullptr) {
      std::memcpy(destino + hecho, p, n);
      f.ini += n;
      hecho += n;
      continue;
    }
    size_t k = static_cast<size_t>(static_cast<const uint8_t *>(cr) - p);
    std::memcpy(destino + hecho, p, k);
    f.ini += k;
    hecho += k;
    // f.buf[f.ini] is a CR, and there is room for one more byte.
    if (f.ini + 1 < f.fin) {
      bool crlf = f.buf[f.ini + 1] == '\n';
      destino[hecho++] = crlf ? '\n' : '\r';
      f.ini += crlf ? 2 : 1;
    } else if (!rellena(f)) {
      destino[hecho++] = '\r';  // the last byte of the file
      f.ini += 1;
    }
  }
  return hecho;
}

uint64_t restantes(const lc_fichero &f) {
  uint64_t del_sistema = f.fin_sistema || f.tam <= f.del_sistema ? 0 : f.tam - f.del_sistema;
  return (f.fin - f.ini) + del_sistema;
}

// ---- writing ------------------------------------------------------------

bool escribe_sistema(lc_fichero &f, const uint8_t *origen, size_t num) {
  std::string motivo;
  if (!sistema::metodos().escribe(f.s, origen, num, motivo)) {
    falla(f, "fallo al escribir", motivo);
    return false;
  }
  return true;
}

bool descarga(lc_fichero &f) {
  if (f.fin == 0) return true;
  bool bien = escribe_sistema(f, f.buf.get(), f.fin);
  f.fin = 0;
  return bien;
}

// Flushes the buffer, then commits the temporary over the target
// (sistema::confirma); on any failure, or when the file is failed, the
// temporary is removed instead.  True when the target was replaced.
bool confirma(lc_fichero &f) {
  const bool escrito = !f.error && !f.marcado && descarga(f);
  std::string fallo;
  const bool bien = sistema::confirma(f.s, escrito, fallo);
  if (!fallo.empty()) {
    if (f.fallo.empty()) f.fallo = std::move(fallo);
    f.error = true;
  }
  // The cleanup is housekeeping: memory that runs out there is reported,
  // and the result stands.
  zundra_guarda::guarda_sin_valor(ubicacion_de(f), f.linea,
                                  [&] { sistema::metodos().termina_carpeta(f.s, bien); });
  return bien;
}

// Closes the file (its owner frees it); true when the closing succeeded.
bool cierra(lc_fichero &f) {
  bool bien;
  if (f.lectura) {
    sistema::metodos().cierra(f.s, nullptr);
    bien = !f.error && !f.marcado;
  } else {
    bien = confirma(f);
    if (f.error) {
      informa(f, "no se puede grabar \"" + quibio::a_estrecho(f.nombre.c_str()) + "\": " + f.fallo);
    }
  }
  return bien;
}

// The closing at the end: a read must have consumed the whole file.
bool cierra_al_final(lc_fichero &f) {
  // A read marked failed was reported by whoever marked it: the bytes it
  // left are not reported again.
  if (f.lectura && !f.marcado) {
    if (f.ini == f.fin) rellena(f);  // the file may be longer than it was
    uint64_t quedan = restantes(f);
    if (quedan > 0 || f.sin_leer > 0) {
      // Where the unread part starts: as the reader said, or the first
      // byte not taken from the file.
      std::string desde = f.desde;
      if (desde.empty()) desde = "el byte " + std::to_string(f.del_sistema - (f.fin - f.ini));
      informa(f, "quedan " + std::to_string(quedan + f.sin_leer) + " bytes sin leer en \"" +
                     quibio::a_estrecho(f.nombre.c_str()) + "\", desde " + desde);
      cierra(f);
      return false;
    }
  }
  return cierra(f);
}

// Closes and frees fichero with cierre; an exception (memory run out) is
// reported at the file's location, and the file is freed all the same.
template <class Cierre>
qb_logico cierra_y_libera(lc_fichero *fichero, Cierre cierre) {
  std::unique_ptr<lc_fichero> f(fichero);
  abiertos.fetch_sub(1, std::memory_order_relaxed);
  return zundra_guarda::guarda(FALSO, ubicacion_de(*f), f->linea,
                               [&] { return cierre(*f) ? CIERTO : FALSO; });
}

}  // namespace

using quibio::kUbicacion;

extern "C" {

lc_fichero *f_lc_fopen_u(const qb_wchar *nombre, const qb_wchar *modo, const char *ubicacion,
                         int linea) {
  return zundra_guarda::guarda<lc_fichero *>(
      nullptr, ubicacion, linea, [&] { return abre(nombre, modo, ubicacion, linea); },
      "abrir un fichero");
}

qb_logico lc_fclose(lc_fichero *fichero) {
  if (!ZUNDRA_NO_NULO(kUbicacion, fichero)) return FALSO;
  return cierra_y_libera(fichero, cierra);
}

qb_logico lc_fclose_al_final(lc_fichero *fichero) {
  if (!ZUNDRA_NO_NULO(kUbicacion, fichero)) return FALSO;
  return cierra_y_libera(fichero, cierra_al_final);
}

void lc_nousar_quedan_sin_leer(lc_fichero *fichero, uint64_t num, const char *desde) {
  if (!ZUNDRA_NO_NULO(kUbicacion, fichero)) return;
  if (!ZUNDRA_COMPRUEBA_TEXTO(kUbicacion, fichero->lectura, "lc_es_lectura(fichero)")) return;
  fichero->sin_leer = num;
  zundra_guarda::guarda_sin_valor(ubicacion_de(*fichero), fichero->linea, [&] {
    fichero->desde.clear();
    if (desde != nullptr) fichero->desde = desde;
  });
}

uint32_t lc_fread(lc_fichero *fichero, void *destino, uint32_t num) {
  if (!ZUNDRA_NO_NULO(kUbicacion, fichero)) return 0;
  if (!ZUNDRA_COMPRUEBA_TEXTO(kUbicacion, fichero->lectura, "lc_es_lectura(fichero)")) return 0;
  if (num == 0) return 0;
  if (!ZUNDRA_NO_NULO(kUbicacion, destino)) return 0;
  uint8_t *d = static_cast<uint8_t *>(destino);
  return static_cast<uint32_t>(fichero->texto ? lee_texto(*fichero, d, num)
                                              : lee_binario(*fichero, d, num));
}

qb_logico lc_fwrite(lc_fichero *fichero, const void *origen, uint32_t num) {
  if (!ZUNDRA_NO_NULO(kUbicacion, fichero)) return FALSO;
  if (!ZUNDRA_COMPRUEBA_TEXTO(kUbicacion, !fichero->lectura, "!lc_es_lectura(fichero)"))
    return FALSO;
  if (num > 0 && !ZUNDRA_NO_NULO(kUbicacion, origen)) {
    fichero->marcado = true;  // what was meant to be written is lost: keep the old file
    return FALSO;
  }
  if (fichero->error || fichero->marcado) return FALSO;
  const uint8_t *o = static_cast<const uint8_t *>(origen);
  lc_fichero &f = *fichero;
  // A write that fails builds the text of its reason: memory that runs
  // out there is reported here, once, and marks the file, whose closing
  // then keeps the old file without a second report.
  bool hecho = false;
  const qb_logico r = zundra_guarda::guarda(FALSO, ubicacion_de(f), f.linea, [&] {
    // Long enough to be worth a system call of its own, with nothing
    // buffered before it, or more than the buffer holds: straight to the
    // system, without a copy.
    bool bien;
    if ((f.fin == 0 && num >= kDirecto) || num >= kBuffer) {
      bien = descarga(f) && escribe_sistema(f, o, num);
    } else {
      bien = num <= kBuffer - f.fin || descarga(f);
      if (bien && num > 0) std::memcpy(f.buf.get() + f.fin, o, num);
      if (bien) f.fin += num;
    }
    hecho = true;
    return bien ? CIERTO : FALSO;
  });
  if (!hecho) f.marcado = true;
  return r;
}

qb_logico lc_es_lectura(const lc_fichero *fichero) {
  if (!ZUNDRA_NO_NULO(kUbicacion, fichero)) return FALSO;
  return fichero->lectura ? CIERTO : FALSO;
}

uint64_t lc_bytes_restantes(lc_fichero *fichero) {
  if (!ZUNDRA_NO_NULO(kUbicacion, fichero)) return 0;
  return fichero->lectura ? restantes(*fichero) : 0;
}

qb_logico lc_hay_error(const lc_fichero *fichero) {
  if (!ZUNDRA_NO_NULO(kUbicacion, fichero)) return FALSO;
  return fichero->error || fichero->marcado ? CIERTO : FALSO;
}

void lc_marca_fallo(lc_fichero *fichero) {
  if (!ZUNDRA_NO_NULO(kUbicacion, fichero)) return;
  fichero->marcado = true;
}

uint32_t lc_num_ficheros_abiertos(void) {
  return abiertos.load(std::memory_order_relaxed);
}

}  // extern "C"
