// Benchmark of cad_concatena: 10,000, 100,000 and 1,000,000 appends of 10
// bytes to one string, beside std::string's operator+= doing the same.
// Amortised growth makes the time per append the same at every count, so
// a million appends take about a hundred times ten thousand.
#include <benchmark/benchmark.h>

#include <string>

#include "quibstr.h"

namespace {

constexpr const char *kTrozo = "0123456789";

void BM_concatena_nuestro(benchmark::State &estado) {
  const int64_t n = estado.range(0);
  char *prueba = nullptr;
  for (int64_t i = 0; i < n; ++i) cad_concatena(&prueba, kTrozo);
  const bool bien = prueba != nullptr && cad_longitud_cadena(prueba) == 10 * n;
  quibstr_destruye_opcional(&prueba);
  if (!bien) {
    estado.SkipWithError("the string built does not hold every append");
    return;
  }
  for (auto _ : estado) {
    char *s = nullptr;
    for (int64_t i = 0; i < n; ++i) cad_concatena(&s, kTrozo);
    benchmark::DoNotOptimize(s);
    quibstr_destruye(&s);
  }
  estado.SetItemsProcessed(estado.iterations() * n);
}

void BM_concatena_std(benchmark::State &estado) {
  const int64_t n = estado.range(0);
  for (auto _ : estado) {
    std::string s;
    for (int64_t i = 0; i < n; ++i) s += kTrozo;
    benchmark::DoNotOptimize(s.data());
  }
  estado.SetItemsProcessed(estado.iterations() * n);
}

}  // namespace

BENCHMARK(BM_concatena_nuestro)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_concatena_std)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
