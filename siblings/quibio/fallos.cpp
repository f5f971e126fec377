// fallos.cpp - fault injection (quibio_falla_en): the steps of a write
// fail through quibio's entries of the system layer's table, wrapped here
// once at load, and the growths of memory files through debe_fallar; the
// test's callback before a rename (quibio_nousar_antes_de_renombrar), the
// table itself for tests (quibio_nousar_sistema) and the narrow form of
// wide names used in reports.
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "codec.h"
#include "guarda.h"
#include "quibio.h"
#include "quibio_interno.h"
#include "sistema.h"

namespace quibio {

namespace {

// For each kind of operation, how many more operations until the one that
// fails (0: none pending).
std::atomic<uint32_t> pendientes[5];

// The test's callback before each rename of a temporary, and its extra.
std::mutex llamada_mutex;
void (*llamada_renombrado)(void *) = nullptr;
void *extra_renombrado = nullptr;

// Calls the test's callback set by quibio_nousar_antes_de_renombrar, if
// any: a write's temporary has its name and is about to be renamed.
void antes_de_renombrar() {
  void (*llamada)(void *);
  void *extra;
  {
    std::lock_guard<std::mutex> cerrojo(llamada_mutex);
    llamada = llamada_renombrado;
    extra = extra_renombrado;
  }
  if (llamada != nullptr) llamada(extra);
}

// quibio's entries of the table: each step that quibio_falla_en names
// fails in its turn with "fallo provocado", else is the system's.
namespace sistema = zundra_sistema;

bool escribe(sistema::Abierto &t, const void *origen, size_t num, std::string &motivo) {
  if (debe_fallar(Operacion::escritura)) {
    motivo = "fallo provocado";
    return false;
  }
  return sistema::del_sistema().escribe(t, origen, num, motivo);
}

bool vacia_a_disco(sistema::Abierto &t, std::string &motivo) {
  if (debe_fallar(Operacion::vaciado)) {
    motivo = "fallo provocado";
    return false;
  }
  return sistema::del_sistema().vacia_a_disco(t, motivo);
}

bool reemplaza(sistema::Abierto &t, std::string &motivo) {
  antes_de_renombrar();
  if (debe_fallar(Operacion::renombrado)) {
    motivo = "fallo provocado";
    return false;
  }
  return sistema::del_sistema().reemplaza(t, motivo);
}

// A refused unnamed temporary plays a file system without O_TMPFILE.
sistema::Mango abre_anonimo(sistema::Mango carpeta, uint32_t permisos) {
  if (debe_fallar(Operacion::sin_anonimo)) {
    errno = EOPNOTSUPP;
    return sistema::kSinMango;
  }
  return sistema::del_sistema().abre_anonimo(carpeta, permisos);
}

[[maybe_unused]] const bool instalado = [] {
  sistema::Metodos &m = sistema::metodos();
  m.escribe = escribe;
  m.vacia_a_disco = vacia_a_disco;
  m.reemplaza = reemplaza;
  m.abre_anonimo = abre_anonimo;
  return true;
}();

}  // namespace

bool debe_fallar(Operacion op) {
  std::atomic<uint32_t> &p = pendientes[static_cast<int>(op)];
  uint32_t v = p.load(std::memory_order_relaxed);
  while (v != 0) {
    if (p.compare_exchange_weak(v, v - 1, std::memory_order_relaxed)) return v == 1;
  }
  return false;
}

std::string a_estrecho(const qb_wchar *texto) {
  if (texto == nullptr) return "(null)";
  const size_t n = zundra_codec::longitud(texto);
  std::string r(zundra_codec::ancho_a_ansi(texto, n, nullptr, 0), '\0');
  zundra_codec::ancho_a_ansi(texto, n, r.data(), r.size());
  return r;
}

}  // namespace quibio

using quibio::kUbicacion;

extern "C" void quibio_falla_en(const char *operacion, uint32_t n) {
  using quibio::Operacion;
  if (!ZUNDRA_NO_NULO(kUbicacion, operacion)) return;
  static const struct {
    const char *nombre;
    Operacion op;
  } kOperaciones[] = {{"write", Operacion::escritura},
                      {"flush", Operacion::vaciado},
                      {"rename", Operacion::renombrado},
                      {"alloc", Operacion::reserva},
                      {"tmpfile", Operacion::sin_anonimo}};
  for (const auto &o : kOperaciones) {
    if (std::strcmp(operacion, o.nombre) == 0) {
      quibio::pendientes[static_cast<int>(o.op)].store(n, std::memory_order_relaxed);
      return;
    }
  }
  ZUNDRA_INFORMA(kUbicacion,
                 "(operacion) es \"write\", \"flush\", \"rename\", \"alloc\" o \"tmpfile\"");
}

extern "C" void quibio_nousar_antes_de_renombrar(void (*llamada)(void *extra), void *extra) {
  // Locking may throw (std::system_error): reported, never let out.
  zundra_guarda::guarda_sin_valor(kUbicacion, __LINE__, [&] {
    std::lock_guard<std::mutex> cerrojo(quibio::llamada_mutex);
    quibio::llamada_renombrado = llamada;
    quibio::extra_renombrado = extra;
  });
}

extern "C" void *quibio_nousar_sistema(void) {
  return &zundra_sistema::metodos();
}
