// Benchmark of the CRC-32 on 4 KiB, 1 MiB and 64 MiB: fichmem_calcula_crc32
// (the fastest path that the processor runs) and each path on its own
// (tables, 128-, 256- and 512-bit folding; a path the processor lacks is
// reported as skipped), the copying form, beside zlib's crc32,
// libdeflate's libdeflate_crc32 (one core's read rate is bench_memoria's;
// memcmp of two buffers, which reads two bytes per byte, is kept here for
// information).  Bytes per second of input; at the end a table of each
// of our rows over each reference.
#include "crc32.h"

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "crc32_vias.h"
#include "quibio.h"

namespace {

// The same list sets the sizes that are registered and the sizes that imprime_cocientes looks up,
// so a change here reaches both. The sizes are 4,096, 1,048,576 and 67,108,864 bytes.
const int64_t kTamanos[] = {4 << 10, 1 << 20, 64 << 20};

// The generator restarts from a fixed seed on each call, so every benchmark of one size works on
// identical bytes and their rates can be compared.
std::vector<uint8_t> aleatorios(size_t n) {
  std::vector<uint8_t> r(n);
  std::mt19937 g(12345);
  for (size_t i = 0; i < n; i += 4) {
    uint32_t v = g();
    // The last word is cut to the bytes that remain: with n = 10, the pass at i = 8 copies 2
    // bytes, not 4.
    std::memcpy(r.data() + i, &v, std::min<size_t>(4, n - i));
  }
  return r;
}

// Serves both as the expected value in the checks and as the timed body of BM_crc32_zlib. The
// length is narrowed to uInt, which the largest size, 64 MiB, fits.
uint32_t crc_zlib(const std::vector<uint8_t> &d) {
  return static_cast<uint32_t>(crc32(0, d.data(), static_cast<uInt>(d.size())));
}

// Reads the size from range(0), so it suits only benchmarks registered with Arg;
// BM_crc32_quibio_via has no such argument and does this sum itself.
void bytes_por_vuelta(benchmark::State &estado) {
  estado.SetBytesProcessed(static_cast<int64_t>(estado.iterations()) * estado.range(0));
}

void BM_crc32_quibio(benchmark::State &estado) {
  const auto datos = aleatorios(static_cast<size_t>(estado.range(0)));
  fichmem *fm = fichmem_crea_de_bytes(datos.data(), static_cast<uint32_t>(datos.size()));
  // The check runs before the timed loop, and a row that fails it is marked as an error, which
  // keeps its speed out of the final table.
  if (fm == nullptr || fichmem_calcula_crc32(fm) != crc_zlib(datos)) {
    fichmem_destruye(&fm);
    estado.SkipWithError("fichmem_calcula_crc32 differs from zlib's crc32");
    return;
  }
  for (auto _ : estado) benchmark::DoNotOptimize(fichmem_calcula_crc32(fm));
  bytes_por_vuelta(estado);
  fichmem_destruye(&fm);
}

// One path on its own, kVias[indice], over tam bytes.
void BM_crc32_quibio_via(benchmark::State &estado, size_t indice, size_t tam) {
  const zundra_crc32::Via &via = *zundra_crc32::kVias[indice];
  if (!via.hay()) {
    estado.SkipWithError("this processor lacks what the path needs");
    return;
  }
  const auto datos = aleatorios(tam);
  // A path works on the raw CRC register: it is given all ones and its result is complemented
  // here. zundra_crc32::copia, by contrast, is given 0 and returns the finished CRC.
  if (~via.calcula(~0u, datos.data(), datos.size()) != crc_zlib(datos)) {
    estado.SkipWithError("the path differs from zlib's crc32");
    return;
  }
  for (auto _ : estado) benchmark::DoNotOptimize(~via.calcula(~0u, datos.data(), datos.size()));
  estado.SetBytesProcessed(static_cast<int64_t>(estado.iterations()) * static_cast<int64_t>(tam));
}

// zundra_crc32::copia into another buffer, and the two passes it replaces.
void BM_crc32_copia_quibio(benchmark::State &estado) {
  const auto datos = aleatorios(static_cast<size_t>(estado.range(0)));
  // The vector fills itself with zeros, so the pages of destino are already touched before the
  // timing starts.
  std::vector<uint8_t> destino(datos.size());
  // Both halves are needed: a right CRC shows only that the source was read properly, and the
  // comparison shows that the bytes reached destino.
  if (zundra_crc32::copia(0, destino.data(), datos.data(), datos.size()) != crc_zlib(datos) ||
      destino != datos) {
    estado.SkipWithError("the copy or its CRC is wrong");
    return;
  }
  for (auto _ : estado) {
    benchmark::DoNotOptimize(zundra_crc32::copia(0, destino.data(), datos.data(), datos.size()));
    // Makes the compiler assume that destino is read, so the stores of the copy cannot be dropped
    // as unused.
    benchmark::ClobberMemory();
  }
  bytes_por_vuelta(estado);
}

void BM_crc32_memcpy_y_quibio(benchmark::State &estado) {
  const auto datos = aleatorios(static_cast<size_t>(estado.range(0)));
  std::vector<uint8_t> destino(datos.size());
  for (auto _ : estado) {
    std::memcpy(destino.data(), datos.data(), datos.size());
    benchmark::ClobberMemory();
    // The CRC reads destino, not datos, so the second pass goes over the bytes just written.
    benchmark::DoNotOptimize(zundra_crc32::calcula(0, destino.data(), destino.size()));
  }
  bytes_por_vuelta(estado);
}

void BM_crc32_zlib(benchmark::State &estado) {
  const auto datos = aleatorios(static_cast<size_t>(estado.range(0)));
  for (auto _ : estado) benchmark::DoNotOptimize(crc_zlib(datos));
  bytes_por_vuelta(estado);
}

void BM_crc32_libdeflate(benchmark::State &estado) {
  const auto datos = aleatorios(static_cast<size_t>(estado.range(0)));
  if (libdeflate_crc32(0, datos.data(), datos.size()) != crc_zlib(datos)) {
    estado.SkipWithError("libdeflate_crc32 differs from zlib's crc32");
    return;
  }
  for (auto _ : estado) benchmark::DoNotOptimize(libdeflate_crc32(0, datos.data(), datos.size()));
  bytes_por_vuelta(estado);
}

void BM_memcmp(benchmark::State &estado) {
  const auto a = aleatorios(static_cast<size_t>(estado.range(0)));
  // Equal contents in a separate buffer make memcmp go through to the end instead of stopping at a
  // first difference.
  const auto b = a;
  for (auto _ : estado) benchmark::DoNotOptimize(std::memcmp(a.data(), b.data(), a.size()));
  bytes_por_vuelta(estado);
}

// The console report, keeping each run's bytes per second by name; with
// repetitions, the table takes the median of them.
class Informe : public benchmark::ConsoleReporter {
 public:
  // The library calls this as results arrive. They are stored first and then handed to the base
  // class, which prints the usual console lines.
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &r : runs) {
      auto c = r.counters.find("bytes_per_second");
      // With repetitions the library also reports aggregates such as the mean; only plain
      // iteration runs are kept, so those do not enter the median.
      if (r.run_type == Run::RT_Iteration && !r.error_occurred && c != r.counters.end()) {
        velocidades[r.run_name.str()].push_back(c->second.value);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Gives 0 for a name with no stored run. With an even count it takes the upper of the two middle
  // values: of 4 speeds, x[2], the third smallest.
  double velocidad(const std::string &nombre) const {
    auto v = velocidades.find(nombre);
    if (v == velocidades.end()) return 0;
    std::vector<double> x = v->second;
    std::sort(x.begin(), x.end());
    return x[x.size() / 2];
  }
  // Keyed by the full run name with its size, such as BM_crc32_zlib/4096, with one speed per
  // repetition.
  std::map<std::string, std::vector<double>> velocidades;
};

// Used both to register the rows and to look them up, so the two names cannot drift apart.
std::string nombre_via(size_t i) {
  return std::string("BM_crc32_quibio_") + zundra_crc32::kVias[i]->nombre;
}

void imprime_cocientes(const Informe &informe) {
  auto de = [&](const std::string &nombre, int64_t tam) {
    return informe.velocidad(nombre + "/" + std::to_string(tam));
  };
  // A row that was skipped or filtered out has speed 0, and the guard turns its ratio into 0
  // instead of dividing by zero.
  auto cociente = [](double a, double b) { return a > 0 && b > 0 ? a / b : 0.0; };
  std::printf("\nspeed over each reference (higher is better; 0 where a row did not run)\n");
  std::printf("%-28s %10s %8s %12s %8s\n", "ours", "bytes", "GB/s", "/libdeflate", "/zlib");
  std::vector<std::string> nuestras = {"BM_crc32_quibio"};
  for (size_t i = 0; i < zundra_crc32::kNumVias; ++i) nuestras.push_back(nombre_via(i));
  for (const std::string &q : nuestras) {
    for (int64_t tam : kTamanos) {
      const double v = de(q, tam);
      // GB here is 1e9 bytes. A speed of 2.0e10 beside 1.6e10 for libdeflate prints 20.00 and
      // 1.25.
      std::printf("%-28s %10lld %8.2f %12.2f %8.2f\n", q.c_str(), static_cast<long long>(tam),
                  v / 1e9, cociente(v, de("BM_crc32_libdeflate", tam)),
                  cociente(v, de("BM_crc32_zlib", tam)));
    }
  }
  // A value above 1 means that the single pass is faster than the two separate ones.
  for (int64_t tam : kTamanos) {
    std::printf("copy and CRC in one pass over memcpy then CRC, %lld bytes: %.2f\n",
                static_cast<long long>(tam),
                cociente(de("BM_crc32_copia_quibio", tam), de("BM_crc32_memcpy_y_quibio", tam)));
  }
}

void tamanos(benchmark::internal::Benchmark *b) {
  for (int64_t t : kTamanos) b->Arg(t);
}

}  // namespace

BENCHMARK(BM_crc32_quibio)->Apply(tamanos);
BENCHMARK(BM_crc32_libdeflate)->Apply(tamanos);
BENCHMARK(BM_crc32_zlib)->Apply(tamanos);
BENCHMARK(BM_memcmp)->Apply(tamanos);
BENCHMARK(BM_crc32_copia_quibio)->Apply(tamanos);
BENCHMARK(BM_crc32_memcpy_y_quibio)->Apply(tamanos);

int main(int argc, char **argv) {
  // A row per path, named after it: BM_crc32_quibio_tablas/4096 and so on.
  for (size_t i = 0; i < zundra_crc32::kNumVias; ++i) {
    for (int64_t t : kTamanos) {
      // The size is bound as a plain parameter, not through Arg, so the library does not add it to
      // the name. It is appended by hand in the same name/size form that the table looks up.
      benchmark::RegisterBenchmark((nombre_via(i) + "/" + std::to_string(t)).c_str(),
                                   BM_crc32_quibio_via, i, static_cast<size_t>(t));
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Informe informe;
  benchmark::RunSpecifiedBenchmarks(&informe);
  // Must follow the run, which is what fills informe.
  imprime_cocientes(informe);
  benchmark::Shutdown();
  return 0;
}
