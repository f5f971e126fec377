// Benchmark of cad_concatena: 10,000, 100,000 and 1,000,000 appends of 10
// bytes to one string, beside std::string's operator+= doing the same.  Both
// sides append a pointer the compiler cannot see through (its length is
// measured at run time on each append, as cad_concatena does), and both run
// in the same state of the allocator, glibc's thresholds untouched (no
// mallopt), in two states:
//  - fresco: every page comes fresh from the kernel: before each run,
//    untimed, malloc_trim(0) returns every free page, so each run pays its
//    page faults;
//  - caliente: nothing is returned between runs, and one untimed run comes
//    first, so both sides reuse pages already touched.
// Before any row, one untimed run of each side at the largest count lets
// glibc's mmap threshold settle (it rises to the largest block freed, as in
// any program that has released one), so neither side's row depends on
// which ran first.  Amortised growth makes the time per append the same at
// every count, so a million appends take about a hundred times ten
// thousand.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "quibstr.h"
#include "versiones.h"

namespace {

constexpr const char *kTrozo = "0123456789";
constexpr int64_t kMayor = 1000000;

enum class Estado { fresco, caliente };

// The piece appended, through a pointer the optimiser cannot follow.
const char *trozo() {
  const char *t = kTrozo;
  benchmark::DoNotOptimize(t);
  return t;
}

size_t nuestro(int64_t n) {
  const char *t = trozo();
  char *s = nullptr;
  for (int64_t i = 0; i < n; ++i) cad_concatena(&s, t);
  const size_t r = s == nullptr ? 0 : cad_longitud_cadena(s);
  benchmark::DoNotOptimize(s);
  quibstr_destruye(&s);
  return r;
}

size_t estandar(int64_t n) {
  const char *t = trozo();
  std::string s;
  for (int64_t i = 0; i < n; ++i) s += t;
  benchmark::DoNotOptimize(s.data());
  return s.size();
}

// Returns the free pages to the kernel (fresco), or leaves them.
bool prepara(Estado e) {
#if defined(__GLIBC__)
  if (e == Estado::fresco) malloc_trim(0);
  return true;
#else
  return e == Estado::caliente;
#endif
}

template <size_t (*Concatena)(int64_t)>
void concatena(benchmark::State &estado, Estado e) {
  const int64_t n = estado.range(0);
  if (!prepara(e)) {
    estado.SkipWithError("cannot return the free pages here");
    return;
  }
  // Checks, and for caliente leaves the pages touched.
  if (Concatena(n) != static_cast<size_t>(10 * n)) {
    estado.SkipWithError("the string built does not hold every append");
    return;
  }
  for (auto _ : estado) {
    prepara(e);
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(Concatena(n));
    const auto t1 = std::chrono::steady_clock::now();
    estado.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  estado.SetItemsProcessed(estado.iterations() * n);
}

}  // namespace

int main(int argc, char **argv) {
  for (const auto &[clave, valor] : bench::versiones()) benchmark::AddCustomContext(clave, valor);
  // glibc's mmap threshold settles on the largest block of either side.
  nuestro(kMayor);
  estandar(kMayor);
  for (auto [e, nombre] : {std::pair{Estado::fresco, "fresco"}, {Estado::caliente, "caliente"}}) {
    const std::string sufijo = std::string("/") + nombre;
    for (auto [lado, f] : {std::pair{"BM_concatena_nuestro", &concatena<nuestro>},
                           {"BM_concatena_std", &concatena<estandar>}}) {
      benchmark::RegisterBenchmark((lado + sufijo).c_str(), f, e)
          ->Arg(10000)
          ->Arg(100000)
          ->Arg(kMayor)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
