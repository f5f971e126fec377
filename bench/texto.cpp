// Benchmark of the text writer over a file: 1,000,000 lines of generated C
// (ctxt_escr_string, then closing the writer) beside stdio writing the same
// bytes (fwrite of each text and of its line feed, then fclose), both to a
// file in a temporary folder.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "quibtxt.h"
#include "temporal.h"

namespace {

constexpr int64_t kLineas = 1000000;

const char *const kTextos[] = {
    "#include \"modulo_generado.h\"",
    "static const double kPuntos[] = {",
    "    1.5, 2.25, 3.125, 4.0625,",
    "};",
    "int selecgen_elige(int indice, const char *nombre)",
    "{",
    "    return indice < 0 ? -1 : tabla[indice % 64];",
    "}",
};
constexpr int kNumTextos = sizeof kTextos / sizeof kTextos[0];

bench::CarpetaTemporal &carpeta() {
  static bench::CarpetaTemporal c;
  return c;
}

uintmax_t bytes_esperados() {
  uintmax_t r = 0;
  for (int64_t i = 0; i < kLineas; ++i) r += std::strlen(kTextos[i % kNumTextos]) + 1;
  return r;
}

void BM_texto_nuestro(benchmark::State &estado) {
  const std::string ruta = carpeta().fichero("nuestro.c");
  bool primera = true;
  for (auto _ : estado) {
    ctxt_escritor *h = ctxt_crea_en_fichero(ruta.c_str(), FALSO);
    for (int64_t i = 0; i < kLineas; ++i) ctxt_escr_string(kTextos[i % kNumTextos], h);
    const qb_logico bien = ctxt_cierra(&h);
    if (primera) {
      primera = false;
      std::error_code ec;
      if (bien != CIERTO || std::filesystem::file_size(ruta, ec) != bytes_esperados()) {
        estado.SkipWithError("the file written does not hold every line");
        break;
      }
    }
  }
  estado.SetBytesProcessed(static_cast<int64_t>(estado.iterations() * bytes_esperados()));
}

void BM_texto_fwrite(benchmark::State &estado) {
  const std::string ruta = carpeta().fichero("fwrite.c");
  for (auto _ : estado) {
    std::FILE *f = std::fopen(ruta.c_str(), "wb");
    if (f == nullptr) {
      estado.SkipWithError("cannot create the file");
      break;
    }
    for (int64_t i = 0; i < kLineas; ++i) {
      const char *t = kTextos[i % kNumTextos];
      std::fwrite(t, 1, std::strlen(t), f);
      std::fwrite("\n", 1, 1, f);
    }
    std::fclose(f);
  }
  estado.SetBytesProcessed(static_cast<int64_t>(estado.iterations() * bytes_esperados()));
}

}  // namespace

BENCHMARK(BM_texto_nuestro)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_texto_fwrite)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
