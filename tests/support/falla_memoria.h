// falla_memoria.h - makes one allocation of a memory test fail: replaces
// operator new and delete, and (where glibc lets a program do so and no
// sanitizer's allocator must see every block) malloc, calloc and realloc,
// so that the n-th allocation after arming returns NULL or throws
// std::bad_alloc; con_fallo_en runs a call with that fault armed and keeps
// the reports it makes.  Include it in exactly one file of a test program.
// A Windows DLL has its own C++ runtime, so there nothing is replaced, and
// the tests of the fixture MemoriaAgotada are skipped.
#ifndef PRUEBA_FALLA_MEMORIA_H
#define PRUEBA_FALLA_MEMORIA_H

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "qbassert.h"

// Whether malloc, calloc and realloc are replaced.
#if !defined(_WIN32) && defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__)
#define MEMORIA_FALLA_MALLOC 1
#else
#define MEMORIA_FALLA_MALLOC 0
#endif

namespace prueba::memoria {

// Whether malloc's blocks can be failed (see MEMORIA_FALLA_MALLOC).
inline constexpr bool kFallaMalloc = MEMORIA_FALLA_MALLOC != 0;

// The fixture of the tests that fail the libraries' allocations: where
// the libraries' allocations cannot be failed from the test program, each
// test is skipped.
#if defined(_WIN32)
class MemoriaAgotada : public testing::Test {
 protected:
  void SetUp() override {
    GTEST_SKIP() << "each DLL has its own C++ runtime: its allocations cannot be failed from here";
  }
};
#else
class MemoriaAgotada : public testing::Test {};
#endif

// The allocation that fails (0: none) and the allocations counted since
// the fault was armed.  One fault at most per arming.  malloc and its kin
// count only when cuenta_malloc is set (and they are replaced).
inline std::atomic<long> falla_en{0};
inline std::atomic<long> contadas{0};
inline std::atomic<bool> cuenta_malloc{false};

// Whether this allocation is the one that must fail.
inline bool toca_fallar() {
  long objetivo = falla_en.load(std::memory_order_relaxed);
  if (objetivo != 0 && contadas.fetch_add(1, std::memory_order_relaxed) + 1 == objetivo) {
    falla_en.store(0, std::memory_order_relaxed);
    return true;
  }
  return false;
}

// The reports of the armed call, kept without allocating (the handler runs
// while the fault may be armed): how many, and the first one's text and
// location.
inline std::atomic<int> num_informes{0};
inline char primer_informe[256];
inline char primera_ubicacion[64];

inline void anota(const char *expresion, const char *ubicacion, int) {
  if (num_informes.fetch_add(1) == 0) {
    std::snprintf(primer_informe, sizeof primer_informe, "%s", expresion);
    std::snprintf(primera_ubicacion, sizeof primera_ubicacion, "%s",
                  ubicacion != nullptr ? ubicacion : "(null)");
  }
}

// Runs llamada with its n-th allocation failing (0: none; malloc's counted
// too when con_malloc), its reports kept above: true when it allocated n
// times or more, so met the fault.
template <class Llamada>
bool con_fallo_en(long n, bool con_malloc, Llamada &&llamada) {
  num_informes = 0;
  primer_informe[0] = primera_ubicacion[0] = '\0';
  qbassert_manejador antes = qbassert_instala_manejador(anota);
  contadas = 0;
  cuenta_malloc = con_malloc;
  falla_en = n;
  llamada();
  falla_en = 0;
  cuenta_malloc = false;
  qbassert_instala_manejador(antes);
  return contadas >= n;
}

}  // namespace prueba::memoria

#if !defined(_WIN32)

#if MEMORIA_FALLA_MALLOC
extern "C" {

void *__libc_malloc(std::size_t n);
void *__libc_calloc(std::size_t num, std::size_t n);
void *__libc_realloc(void *p, std::size_t n);
void __libc_free(void *p);

void *malloc(std::size_t n) noexcept {
  if (prueba::memoria::cuenta_malloc.load(std::memory_order_relaxed) &&
      prueba::memoria::toca_fallar()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(n);
}

void *calloc(std::size_t num, std::size_t n) noexcept {
  if (prueba::memoria::cuenta_malloc.load(std::memory_order_relaxed) &&
      prueba::memoria::toca_fallar()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_calloc(num, n);
}

void *realloc(void *p, std::size_t n) noexcept {
  if (prueba::memoria::cuenta_malloc.load(std::memory_order_relaxed) &&
      prueba::memoria::toca_fallar()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_realloc(p, n);
}

}  // extern "C"
#endif

namespace prueba::memoria {

// operator new's block, not counted again by the malloc above.
inline void *reserva(std::size_t n) {
  if (toca_fallar()) return nullptr;
#if MEMORIA_FALLA_MALLOC
  return __libc_malloc(n == 0 ? 1 : n);
#else
  return std::malloc(n == 0 ? 1 : n);
#endif
}

// Kept out of line, so that the compiler never sees free() meet a pointer
// from a new-expression.
__attribute__((noinline)) inline void libera(void *p) {
#if MEMORIA_FALLA_MALLOC
  __libc_free(p);
#else
  std::free(p);
#endif
}

}  // namespace prueba::memoria

void *operator new(std::size_t n) {
  if (void *p = prueba::memoria::reserva(n)) return p;
  throw std::bad_alloc();
}
void *operator new[](std::size_t n) {
  if (void *p = prueba::memoria::reserva(n)) return p;
  throw std::bad_alloc();
}
void *operator new(std::size_t n, const std::nothrow_t &) noexcept {
  return prueba::memoria::reserva(n);
}
void *operator new[](std::size_t n, const std::nothrow_t &) noexcept {
  return prueba::memoria::reserva(n);
}
void operator delete(void *p) noexcept {
  prueba::memoria::libera(p);
}
void operator delete[](void *p) noexcept {
  prueba::memoria::libera(p);
}
void operator delete(void *p, std::size_t) noexcept {
  prueba::memoria::libera(p);
}
void operator delete[](void *p, std::size_t) noexcept {
  prueba::memoria::libera(p);
}

#endif  // !_WIN32

#endif
