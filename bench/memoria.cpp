// The memory's read rate on one core, the limit of any pass over a buffer
// (a CRC-32 above all), on 4 KiB, 1 MiB and 64 MiB: the sum of the
// buffer's 64-bit words at the widest vector width the processor runs
// (lectura/lectura.h; BM_lectura_ancha), the same sum at each width it runs
// (BM_lectura_ancho_512 and so on, for information), and memcmp of the
// buffer against itself (each byte read twice from the same lines, so one
// read of the memory).  The table takes the faster of BM_lectura_ancha and
// the memcmp as the bound.  These names are defined here alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "lectura/lectura.h"

namespace {

const int64_t kTamanos[] = {4 << 10, 1 << 20, 64 << 20};

std::vector<uint8_t> datos(int64_t bytes) {
  std::vector<uint8_t> v(static_cast<size_t>(bytes));
  uint64_t x = 88172645463325252ull;
  for (size_t i = 0; i < v.size(); i += 8) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    std::memcpy(&v[i], &x, 8);
  }
  return v;
}

void BM_lectura(benchmark::State &estado, const bench::AnchoLectura *ancho) {
  if (!ancho->hay()) {
    estado.SkipWithError("this processor lacks this width");
    return;
  }
  const auto v = datos(estado.range(0));
  if (ancho->suma(v.data(), v.size()) != bench::suma_palabras(v.data(), v.size())) {
    estado.SkipWithError("the sum is wrong");
    return;
  }
  for (auto _ : estado) {
    const uint8_t *p = v.data();
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(ancho->suma(p, v.size()));
  }
  estado.SetBytesProcessed(static_cast<int64_t>(estado.iterations()) * estado.range(0));
  estado.SetLabel(std::string(ancho->nombre) + "-bit loads");
}

void BM_lectura_memcmp_mismo(benchmark::State &estado) {
  const auto v = datos(estado.range(0));
  const size_t n = static_cast<size_t>(estado.range(0));
  for (auto _ : estado) {
    // Two pointers the compiler cannot tell equal, so the call is made.
    const void *a = v.data();
    const void *b = v.data();
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    benchmark::DoNotOptimize(std::memcmp(a, b, n));
  }
  estado.SetBytesProcessed(static_cast<int64_t>(estado.iterations()) * estado.range(0));
}

void tamanos(benchmark::internal::Benchmark *b) {
  for (int64_t t : kTamanos) b->Arg(t);
}

}  // namespace

int main(int argc, char **argv) {
  benchmark::RegisterBenchmark("BM_lectura_ancha", BM_lectura, &bench::ancho_lectura())
      ->Apply(tamanos);
  for (size_t i = 0; i < bench::kNumAnchosLectura; ++i) {
    const bench::AnchoLectura *a = bench::kAnchosLectura[i];
    benchmark::RegisterBenchmark((std::string("BM_lectura_ancho_") + a->nombre).c_str(), BM_lectura,
                                 a)
        ->Apply(tamanos);
  }
  benchmark::RegisterBenchmark("BM_lectura_memcmp_mismo", BM_lectura_memcmp_mismo)->Apply(tamanos);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
