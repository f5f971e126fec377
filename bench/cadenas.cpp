// Benchmark of cad_concatena: 10,000, 100,000 and 1,000,000 appends of 10
// bytes to one string, beside std::string's operator+= doing the same, both
// in the same state of the allocator, in two states:
//  - fresco: glibc's state at a program's start, held fixed: blocks of
//    128 KiB and more are mapped fresh from the kernel and returned when
//    released, so every large block costs its page faults (glibc's own
//    threshold would otherwise move with what was released before, and
//    favour whichever side ran second);
//  - caliente: nothing is mapped apart or returned, and one untimed run
//    comes first, so both sides reuse pages already touched.
// Both sides allocate, grow by doubling and release the same sizes.
// Amortised growth makes the time per append the same at every count, so a
// million appends take about a hundred times ten thousand.
#include <benchmark/benchmark.h>

#include <climits>
#include <string>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "quibstr.h"
#include "versiones.h"

namespace {

constexpr const char *kTrozo = "0123456789";

enum class Estado { fresco, caliente };

// Puts the allocator in the given state; false when it cannot.
bool prepara(Estado e) {
#if defined(__GLIBC__)
  bool bien;
  if (e == Estado::fresco) {
    bien = mallopt(M_MMAP_MAX, 65536) == 1 && mallopt(M_MMAP_THRESHOLD, 128 * 1024) == 1 &&
           mallopt(M_TRIM_THRESHOLD, 128 * 1024) == 1;
  } else {
    bien = mallopt(M_MMAP_MAX, 0) == 1 && mallopt(M_TRIM_THRESHOLD, INT_MAX) == 1;
  }
  malloc_trim(0);
  return bien;
#else
  return e == Estado::caliente;
#endif
}

size_t nuestro(int64_t n) {
  char *s = nullptr;
  for (int64_t i = 0; i < n; ++i) cad_concatena(&s, kTrozo);
  const size_t r = s == nullptr ? 0 : cad_longitud_cadena(s);
  benchmark::DoNotOptimize(s);
  quibstr_destruye(&s);
  return r;
}

size_t estandar(int64_t n) {
  std::string s;
  for (int64_t i = 0; i < n; ++i) s += kTrozo;
  benchmark::DoNotOptimize(s.data());
  return s.size();
}

template <size_t (*Concatena)(int64_t)>
void concatena(benchmark::State &estado, Estado e) {
  const int64_t n = estado.range(0);
  if (!prepara(e)) {
    estado.SkipWithError("cannot set the allocator's state");
    return;
  }
  // Checks, and for caliente leaves the pages touched.
  if (Concatena(n) != static_cast<size_t>(10 * n)) {
    estado.SkipWithError("the string built does not hold every append");
    return;
  }
  for (auto _ : estado) benchmark::DoNotOptimize(Concatena(n));
  estado.SetItemsProcessed(estado.iterations() * n);
}

}  // namespace

int main(int argc, char **argv) {
  for (const auto &[clave, valor] : bench::versiones()) benchmark::AddCustomContext(clave, valor);
  for (auto [e, nombre] : {std::pair{Estado::fresco, "fresco"}, {Estado::caliente, "caliente"}}) {
    const std::string sufijo = std::string("/") + nombre;
    for (auto [lado, f] : {std::pair{"BM_concatena_nuestro", &concatena<nuestro>},
                           {"BM_concatena_std", &concatena<estandar>}}) {
      benchmark::RegisterBenchmark((lado + sufijo).c_str(), f, e)
          ->Arg(10000)
          ->Arg(100000)
          ->Arg(1000000)
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
