// fallos.cpp - fault injection (quibio_falla_en), the test's callback
// before a rename (quibio_nousar_antes_de_renombrar) and the narrow form
// of wide names used in reports.
#include <atomic>
#include <cstring>
#include <mutex>

#include "codec.h"
#include "guarda.h"
#include "quibio_interno.h"
#include "quibio.h"

namespace quibio {

namespace {

// For each kind of operation, how many more operations until the one that
// fails (0: none pending).
std::atomic<uint32_t> pendientes[5];

// The test's callback before each rename of a temporary, and its extra.
std::mutex llamada_mutex;
void (*llamada_renombrado)(void *) = nullptr;
void *extra_renombrado = nullptr;

}  // namespace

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
