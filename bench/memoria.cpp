// The memory's read rate on one core, the limit of any pass over a buffer
// (a CRC-32 above all), on 4 KiB, 1 MiB and 64 MiB: the sum of the buffer's
// 64-bit words with eight independent sums, and memcmp of the buffer
// against itself (each byte read twice from the same lines, so one read of
// the memory).  The table takes the faster of the two as the bound.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

const int64_t kTamanos[] = {4 << 10, 1 << 20, 64 << 20};

std::vector<uint64_t> datos(int64_t bytes) {
  std::vector<uint64_t> v(static_cast<size_t>(bytes) / 8);
  uint64_t x = 88172645463325252ull;
  for (uint64_t &w : v) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    w = x;
  }
  return v;
}

uint64_t suma(const uint64_t *p, size_t n) {
  uint64_t s[8] = {};
  for (size_t i = 0; i + 8 <= n; i += 8)
    for (int k = 0; k < 8; ++k) s[k] += p[i + k];
  return s[0] + s[1] + s[2] + s[3] + s[4] + s[5] + s[6] + s[7];
}

void BM_lectura_suma64(benchmark::State &estado) {
  const auto v = datos(estado.range(0));
  uint64_t esperado = 0;
  for (uint64_t w : v) esperado += w;
  if (suma(v.data(), v.size()) != esperado) {
    estado.SkipWithError("the sum is wrong");
    return;
  }
  for (auto _ : estado) {
    const uint64_t *p = v.data();
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(suma(p, v.size()));
  }
  estado.SetBytesProcessed(static_cast<int64_t>(estado.iterations()) * estado.range(0));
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

}  // namespace

BENCHMARK(BM_lectura_suma64)->Arg(kTamanos[0])->Arg(kTamanos[1])->Arg(kTamanos[2]);
BENCHMARK(BM_lectura_memcmp_mismo)->Arg(kTamanos[0])->Arg(kTamanos[1])->Arg(kTamanos[2]);

BENCHMARK_MAIN();
