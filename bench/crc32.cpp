// Benchmark of fichmem_calcula_crc32 on 4 KiB, 1 MiB and 64 MiB, beside
// zlib's crc32, libdeflate's libdeflate_crc32 and memcmp of two buffers of
// the same size (the memory limit; memcmp reads two bytes for each byte
// compared).  Bytes per second of input; at the end a table of our speed
// over each reference's.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "quibio.h"

namespace {

const int64_t kTamanos[] = {4 << 10, 1 << 20, 64 << 20};

std::vector<uint8_t> aleatorios(size_t n) {
  std::vector<uint8_t> r(n);
  std::mt19937 g(12345);
  for (size_t i = 0; i < n; i += 4) {
    uint32_t v = g();
    std::memcpy(r.data() + i, &v, std::min<size_t>(4, n - i));
  }
  return r;
}

void BM_crc32_quibio(benchmark::State &estado) {
  const auto datos = aleatorios(static_cast<size_t>(estado.range(0)));
  fichmem *fm = fichmem_crea_de_bytes(datos.data(), static_cast<uint32_t>(datos.size()));
  const uLong esperado = crc32(0, datos.data(), static_cast<uInt>(datos.size()));
  if (fm == nullptr || fichmem_calcula_crc32(fm) != esperado) {
    fichmem_destruye(&fm);
    estado.SkipWithError("fichmem_calcula_crc32 differs from zlib's crc32");
    return;
  }
  for (auto _ : estado) benchmark::DoNotOptimize(fichmem_calcula_crc32(fm));
  estado.SetBytesProcessed(static_cast<int64_t>(estado.iterations()) * estado.range(0));
  fichmem_destruye(&fm);
}

void BM_crc32_zlib(benchmark::State &estado) {
  const auto datos = aleatorios(static_cast<size_t>(estado.range(0)));
  for (auto _ : estado) {
    benchmark::DoNotOptimize(crc32(0, datos.data(), static_cast<uInt>(datos.size())));
  }
  estado.SetBytesProcessed(static_cast<int64_t>(estado.iterations()) * estado.range(0));
}

void BM_crc32_libdeflate(benchmark::State &estado) {
  const auto datos = aleatorios(static_cast<size_t>(estado.range(0)));
  if (libdeflate_crc32(0, datos.data(), datos.size()) !=
      crc32(0, datos.data(), static_cast<uInt>(datos.size()))) {
    estado.SkipWithError("libdeflate_crc32 differs from zlib's crc32");
    return;
  }
  for (auto _ : estado) benchmark::DoNotOptimize(libdeflate_crc32(0, datos.data(), datos.size()));
  estado.SetBytesProcessed(static_cast<int64_t>(estado.iterations()) * estado.range(0));
}

void BM_memcmp(benchmark::State &estado) {
  const auto a = aleatorios(static_cast<size_t>(estado.range(0)));
  const auto b = a;
  for (auto _ : estado) benchmark::DoNotOptimize(std::memcmp(a.data(), b.data(), a.size()));
  estado.SetBytesProcessed(static_cast<int64_t>(estado.iterations()) * estado.range(0));
}

// The console report, keeping each run's bytes per second by name.
class Informe : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &r : runs) {
      auto c = r.counters.find("bytes_per_second");
      if (r.run_type == Run::RT_Iteration && !r.error_occurred && c != r.counters.end()) {
        velocidad[r.benchmark_name()] = c->second.value;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> velocidad;
};

void imprime_cocientes(const Informe &informe) {
  auto de = [&](const char *nombre, int64_t tam) {
    auto v = informe.velocidad.find(std::string(nombre) + "/" + std::to_string(tam));
    return v == informe.velocidad.end() ? 0.0 : v->second;
  };
  std::printf("\nfichmem_calcula_crc32 speed over each reference (higher is better)\n");
  std::printf("%10s %12s %12s %12s %10s\n", "bytes", "quibio GB/s", "/libdeflate", "/zlib",
              "/memcmp");
  for (int64_t tam : kTamanos) {
    double q = de("BM_crc32_quibio", tam);
    double l = de("BM_crc32_libdeflate", tam);
    double z = de("BM_crc32_zlib", tam);
    double m = de("BM_memcmp", tam);
    std::printf("%10lld %12.2f %12.2f %12.2f %10.2f\n", static_cast<long long>(tam), q / 1e9,
                l > 0 ? q / l : 0.0, z > 0 ? q / z : 0.0, m > 0 ? q / m : 0.0);
  }
}

}  // namespace

BENCHMARK(BM_crc32_quibio)->Arg(kTamanos[0])->Arg(kTamanos[1])->Arg(kTamanos[2]);
BENCHMARK(BM_crc32_libdeflate)->Arg(kTamanos[0])->Arg(kTamanos[1])->Arg(kTamanos[2]);
BENCHMARK(BM_crc32_zlib)->Arg(kTamanos[0])->Arg(kTamanos[1])->Arg(kTamanos[2]);
BENCHMARK(BM_memcmp)->Arg(kTamanos[0])->Arg(kTamanos[1])->Arg(kTamanos[2]);

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Informe informe;
  benchmark::RunSpecifiedBenchmarks(&informe);
  imprime_cocientes(informe);
  benchmark::Shutdown();
  return 0;
}
