// memoria_test.cpp - memory taken while reading stays within a fixed
// multiple of the input held: a reader run in a child process under an
// address-space limit (RLIMIT_AS) on a list of many commas reports the
// list's real fault, not a lack of memory.  Linux only; not under the
// sanitizers, whose shadow memory does not fit such a limit.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "fundix.h"
#include "hijos.h"
#include "quibio.h"
#include "registro_prueba.h"
#include "soporte.h"

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define FUNDIX_PRUEBA_RLIMIT 1
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace prueba {
namespace {

#if defined(FUNDIX_PRUEBA_RLIMIT)

// The address space in use now, in bytes.
size_t espacio_en_uso() {
  FILE *f = std::fopen("/proc/self/statm", "r");
  unsigned long paginas = 0;
  if (f != nullptr) {
    if (std::fscanf(f, "%lu", &paginas) != 1) paginas = 0;
    std::fclose(f);
  }
  return static_cast<size_t>(paginas) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// In a child limited to what it uses now plus 64 MiB, reads the list
// field "l" of the text; the child's exit code: 0 when the one report
// holds `espera` and does not speak of memory.
int lee_limitado(const std::string &texto, bool enteros, const char *espera) {
  fichmem *fm = fichmem_de(texto);
  pid_t hijo = bifurca();
  if (hijo == 0) {
    rlimit l;
    l.rlim_cur = l.rlim_max = espacio_en_uso() + (size_t{64} << 20);
    if (setrlimit(RLIMIT_AS, &l) != 0) _exit(10);
    int codigo = 0;
    {
      CapturaInformes informes;
      quibsave *c = quibsave_fichmem_texto_para_lectura(fm);
      uint32_t n = 0;
      if (enteros) {
        int32_t *v = nullptr;
        quibsave_array_int32(c, "l", &v, &n);
        std::free(v);
      } else {
        double *v = nullptr;
        quibsave_array_double(c, "l", &v, &n);
        std::free(v);
      }
      quibsave_cierra_fichmem_para_lectura(&c);
      std::vector<std::string> t = informes.expresiones();
      if (t.size() != 1) {
        codigo = 2;
      } else if (t[0].find(espera) == std::string::npos ||
                 t[0].find("memoria") != std::string::npos) {
        std::fprintf(stderr, "%s\n", t[0].c_str());
        codigo = 3;
      }
    }
    _exit(codigo);
  }
  fichmem_destruye(&fm);
  int estado = 0;
  if (hijo < 0 || waitpid(hijo, &estado, 0) != hijo) return -1;
  return WIFEXITED(estado) ? WEXITSTATUS(estado) : 100 + WTERMSIG(estado);
}

TEST(Memoria, UnaListaDeComasNoReservaPorSusComas) {
  // 32 Mi commas: a list reserved from its comma count would want 256 MiB
  // of doubles (128 MiB of int32) before parsing a single element.
  const std::string comas(size_t{32} << 20, ',');
  for (bool enteros : {false, true}) {
    SCOPED_TRACE(enteros ? "int32" : "double");
    EXPECT_EQ(0, lee_limitado("l = [1" + comas + "]\n", enteros, "el elemento 1 no es valido"));
    EXPECT_EQ(0, lee_limitado("l = [" + comas + "1]\n", enteros, "el elemento 0 no es valido"));
  }
}

#else

TEST(Memoria, UnaListaDeComasNoReservaPorSusComas) {
  GTEST_SKIP() << "needs Linux's RLIMIT_AS without sanitizers";
}

#endif

}  // namespace
}  // namespace prueba
