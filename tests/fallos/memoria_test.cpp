// memoria_test.cpp - memory that runs out inside the entries of the file
// siblings (quibio, quibtxt, quibdir) that build C++ objects: the n-th
// allocation of the call fails, for every n in turn, and the entry must
// report it once and give its failure value, leave the old file and no
// temporary, and free what it made; the call that meets no fault must
// succeed.  The test program replaces operator new, which the Linux
// libraries share with it; a Windows DLL has its own C++ runtime, so
// there the test is skipped.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <string>

#include "qbassert.h"
#include "quibdir.h"
#include "quibio.h"
#include "quibstr.h"
#include "quibtxt.h"
#include "soporte.h"

using namespace prueba;

namespace {

// The allocation that fails (0: none) and the allocations counted since
// the fault was armed.  One fault at most per arming.
std::atomic<long> falla_en{0};
std::atomic<long> contadas{0};

// The reports of the call, without allocating (the handler runs while a
// fault may be armed).
std::atomic<int> num_informes{0};
char primer_informe[256];
char primera_ubicacion[64];

void anota(const char *expresion, const char *ubicacion, int) {
  if (num_informes.fetch_add(1) == 0) {
    std::snprintf(primer_informe, sizeof primer_informe, "%s", expresion);
    std::snprintf(primera_ubicacion, sizeof primera_ubicacion, "%s",
                  ubicacion != nullptr ? ubicacion : "(null)");
  }
}

// One call of an entry with the n-th allocation failing: true when the
// fault was met (the call allocated n times).
bool con_fallo_en(long n, const std::function<void()> &llamada) {
  num_informes = 0;
  primer_informe[0] = primera_ubicacion[0] = '\0';
  qbassert_manejador antes = qbassert_instala_manejador(anota);
  contadas = 0;
  falla_en = n;
  llamada();
  falla_en = 0;
  qbassert_instala_manejador(antes);
  return contadas >= n;
}

// An entry under test: its call with the fault armed, and the check of
// what it gave (fallo: the fault was met).
struct Caso {
  const char *que;
  const char *ubicacion;                      // of the report of the fault
  std::function<void()> prepara;              // before each attempt, no fault armed
  std::function<void()> llama;                // with the fault armed
  std::function<void(bool fallo)> comprueba;  // after the attempt
};

std::string carpeta() {
  return carpeta_generada("memoria_agotada");
}

// The test's folder, emptied of what earlier runs left.
std::string carpeta_vacia() {
  std::filesystem::remove_all(carpeta());
  return carpeta();
}

// The temporaries left in the test's folder.
int temporales() {
  int n = 0;
  for (const auto &e : std::filesystem::directory_iterator(carpeta())) {
    if (e.path().filename().string().rfind(".", 0) == 0) ++n;
  }
  return n;
}

}  // namespace

#if !defined(_WIN32)
namespace {

void *reserva(std::size_t n) {
  long objetivo = falla_en.load(std::memory_order_relaxed);
  if (objetivo != 0 && contadas.fetch_add(1, std::memory_order_relaxed) + 1 == objetivo) {
    falla_en.store(0, std::memory_order_relaxed);
    return nullptr;
  }
  return std::malloc(n == 0 ? 1 : n);
}

}  // namespace

void *operator new(std::size_t n) {
  if (void *p = reserva(n)) return p;
  throw std::bad_alloc();
}
void *operator new[](std::size_t n) {
  if (void *p = reserva(n)) return p;
  throw std::bad_alloc();
}
void *operator new(std::size_t n, const std::nothrow_t &) noexcept {
  return reserva(n);
}
void *operator new[](std::size_t n, const std::nothrow_t &) noexcept {
  return reserva(n);
}
void operator delete(void *p) noexcept {
  std::free(p);
}
void operator delete[](void *p) noexcept {
  std::free(p);
}
void operator delete(void *p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void *p, std::size_t) noexcept {
  std::free(p);
}
#endif

TEST(MemoriaAgotada, CadaEntradaLoInformaYDevuelveSuFallo) {
#if defined(_WIN32)
  GTEST_SKIP() << "each DLL has its own C++ runtime: its allocations cannot be failed from here";
#endif
  const std::string dir = carpeta_vacia();
  const std::string destino = dir + "/destino.txt";
  const std::string largo = dir + "/un_nombre_mas_largo_que_el_de_una_cadena_corta.ext";
  char *compuesto = nullptr;
  const char *base = nullptr;
  ctxt_escritor *escritor = nullptr;
  lc_fichero *f = nullptr;
  qb_logico cerrado = FALSO;
  int32_t fecha = 0;
  const std::u16string destino_u = u16(destino);

  const Caso casos[] = {
      {"cdir_makepath", "quibdir", [] {},
       [&] { compuesto = cdir_makepath("c", "una carpeta de nombre largo", "fichero", "ext"); },
       [&](bool fallo) {
         if (fallo) {
           EXPECT_EQ(nullptr, compuesto);
         } else {
           EXPECT_EQ("c:una carpeta de nombre largo\\fichero.ext", toma(compuesto));
         }
       }},
      {"nomsfich_nombre_base_fichero", "quibdir", [] {},
       [&] { base = nomsfich_nombre_base_fichero(largo.c_str()); },
       [&](bool fallo) {
         EXPECT_STREQ(fallo ? "" : "un_nombre_mas_largo_que_el_de_una_cadena_corta", base);
       }},
      {"ctxt_crea_en_fichero", "quibtxt", [] {},
       [&] { escritor = ctxt_crea_en_fichero(destino.c_str(), FALSO); },
       [&](bool fallo) {
         EXPECT_EQ(fallo, escritor == nullptr);
         if (escritor != nullptr) {
           ctxt_escr_string("hola", escritor);
           EXPECT_EQ(CIERTO, ctxt_cierra(&escritor));
         }
       }},
      {"lc_fclose de una escritura", "memoria_test",
       [&] {
         escribe_fichero(destino, "viejo\n");
         f = f_lc_fopen_u(wc(destino_u), wc(u"w+b"), "memoria_test", 1);
         ASSERT_NE(nullptr, f);
         ASSERT_EQ(CIERTO, lc_fwrite(f, "nuevo\n", 6));
       },
       [&] { cerrado = lc_fclose(f); },
       [&](bool fallo) {
         // A fault met after the rename (in the cleanup of the folder)
         // leaves the replacement standing.
         if (!fallo) {
           EXPECT_EQ(CIERTO, cerrado);
         }
         EXPECT_EQ(cerrado == CIERTO ? "nuevo\n" : "viejo\n", lee_fichero(destino));
         EXPECT_EQ(0, temporales());
       }},
      {"lc_fclose_al_final de una lectura sin acabar", "memoria_test",
       [&] {
         escribe_fichero(destino, "seis b");
         f = f_lc_fopen_u(wc(destino_u), wc(u"rb"), "memoria_test", 1);
         ASSERT_NE(nullptr, f);
       },
       [&] { cerrado = lc_fclose_al_final(f); }, [&](bool) { EXPECT_EQ(FALSO, cerrado); }},
      {"timefich_fecha_de_fichero", "quibdir", [&] { escribe_fichero(destino, "x"); },
       [&] { fecha = timefich_fecha_de_fichero(destino.c_str()); },
       [&](bool fallo) { EXPECT_EQ(fallo, fecha == 0); }},
  };
  for (const Caso &c : casos) {
    bool termino = false;
    long fallados = 0;
    for (long n = 1; n <= 64 && !termino; ++n) {
      SCOPED_TRACE(std::string(c.que) + ", allocation " + std::to_string(n));
      Vivos antes = vivos();
      c.prepara();
      if (::testing::Test::HasFatalFailure()) return;
      bool fallo = con_fallo_en(n, c.llama);
      c.comprueba(fallo);
      EXPECT_EQ(describe(antes), describe(vivos()));
      termino = !fallo;
      if (!fallo) continue;
      ++fallados;
      // The fault is reported once, where it was met; a closing at the end
      // may report the unread bytes before it.
      EXPECT_LE(1, num_informes.load());
      EXPECT_GE(2, num_informes.load());
      if (num_informes == 1) {
        EXPECT_NE(nullptr, std::strstr(primer_informe, "memoria")) << primer_informe;
        EXPECT_STREQ(c.ubicacion, primera_ubicacion);
      }
    }
    EXPECT_LE(1, fallados) << c.que << ": no allocation met the fault";
    EXPECT_TRUE(termino) << c.que << ": still failing after 64 allocations";
  }
}
