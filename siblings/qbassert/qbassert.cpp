// qbassert.cpp - error_interno: the report of a violated precondition, its
// counter, the installable handler and the default one-line report.
#include "qbassert.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

// The handler installed by the program; nullptr means the default one.
std::atomic<qbassert_manejador> manejador_instalado{nullptr};

// Reports made so far in the process.
std::atomic<uint32_t> num_errores{0};

// Longest line the default handler writes, its line feed included.
constexpr size_t kMaxLinea = 4096;

using CopiaContextos = uint32_t (*)(char *, uint32_t);

// ambix_copia_contextos when ambix is already loaded in the process, else
// nullptr.  Looked up at each report, so this library never depends on
// ambix (which itself reports through error_interno).
#if defined(_WIN32)
CopiaContextos busca_copia_contextos() {
  HMODULE ambix = GetModuleHandleW(L"ambix.dll");
  if (ambix == nullptr) return nullptr;
  return reinterpret_cast<CopiaContextos>(
      reinterpret_cast<void *>(GetProcAddress(ambix, "ambix_copia_contextos")));
}
#else
CopiaContextos busca_copia_contextos() {
  return reinterpret_cast<CopiaContextos>(dlsym(RTLD_DEFAULT, "ambix_copia_contextos"));
}
#endif

// Appends texto to linea[*usados] without passing kMaxLinea - 1 bytes
// (room is kept for the line feed).
void anade(char *linea, size_t *usados, const char *texto) {
  size_t libre = kMaxLinea - 1 - *usados;
  size_t n = std::strlen(texto);
  if (n > libre) n = libre;
  std::memcpy(linea + *usados, texto, n);
  *usados += n;
}

// The default handler: one line on standard error, written with a single
// call so that reports of several threads do not mix.
void informe_por_defecto(const char *expresion, const char *ubicacion, int linea) {
  char texto[kMaxLinea];
  size_t usados = 0;
  anade(texto, &usados, "error_interno: ");
  anade(texto, &usados, expresion);
  anade(texto, &usados, " [");
  anade(texto, &usados, ubicacion);
  char numero[32];
  std::snprintf(numero, sizeof numero, ", line %d]", linea);
  anade(texto, &usados, numero);
  if (CopiaContextos copia = busca_copia_contextos()) {
    char contextos[kMaxLinea];
    if (copia(contextos, sizeof contextos) > 0) {
      anade(texto, &usados, " in: ");
      anade(texto, &usados, contextos);
    }
  }
  texto[usados++] = '\n';
  std::fwrite(texto, 1, usados, stderr);
  std::fflush(stderr);
}

// QBASSERT_ABORT=1, read once at the first report.
bool aborta_en_informe() {
  static const bool aborta = [] {
    const char *valor = std::getenv("QBASSERT_ABORT");
    return valor != nullptr && std::strcmp(valor, "1") == 0;
  }();
  return aborta;
}

}  // namespace

extern "C" {

int error_interno(const char *expresion, const char *ubicacion, int linea) {
  if (expresion == nullptr) expresion = "(null)";
  if (ubicacion == nullptr) ubicacion = "(null)";
  num_errores.fetch_add(1, std::memory_order_relaxed);
  bool aborta = aborta_en_informe();
  qbassert_manejador m = manejador_instalado.load(std::memory_order_acquire);
  if (m != nullptr) {
    m(expresion, ubicacion, linea);
  } else {
    informe_por_defecto(expresion, ubicacion, linea);
  }
  if (aborta) std::abort();
  return 0;
}

qbassert_manejador qbassert_instala_manejador(qbassert_manejador manejador) {
  return manejador_instalado.exchange(manejador, std::memory_order_acq_rel);
}

uint32_t qbassert_num_errores(void) {
  return num_errores.load(std::memory_order_relaxed);
}

}  // extern "C"
