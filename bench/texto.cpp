// Benchmark of the text writer over a file: 1,000,000 lines of generated C
// (ctxt_escr_string, then closing the writer) beside stdio writing the same
// bytes as a careful single-threaded user does (fputs_unlocked of each
// text and putc_unlocked of its line feed, no lock per call), both to a
// file in a temporary folder, on tmpfs and on disk (temporal.h).  The
// writer replaces the file whole at its closing, flushed to the device
// with its folder, so the reference that the target is judged by does the
// same by hand (a temporary beside the file, fflush and fsync, rename,
// fsync of the folder); stdio's plain fclose, which flushes nothing to the
// device, is measured beside them for information.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "quibtxt.h"
#include "registro_comun.h"
#include "temporal.h"
#include "versiones.h"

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

uintmax_t bytes_esperados() {
  uintmax_t r = 0;
  for (int64_t i = 0; i < kLineas; ++i) r += std::strlen(kTextos[i % kNumTextos]) + 1;
  return r;
}

// Why a folder meant to be in memory cannot be used, or nullptr.
const char *no_sirve(const bench::CarpetaTemporal &c, bench::Sitio s) {
  return s == bench::Sitio::tmpfs && !bench::es_memoria(c.sistema())
             ? "no RAM file system here (set ZUNDRA_BENCH_TMP)"
             : nullptr;
}

void BM_texto_nuestro(benchmark::State &estado, const bench::CarpetaTemporal *c, bench::Sitio s) {
  if (const char *fallo = no_sirve(*c, s)) {
    estado.SkipWithError(fallo);
    return;
  }
  const std::string ruta = c->fichero("nuestro.c");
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

void BM_texto_fwrite(benchmark::State &estado, const bench::CarpetaTemporal *c, bench::Sitio s) {
  if (const char *fallo = no_sirve(*c, s)) {
    estado.SkipWithError(fallo);
    return;
  }
  const std::string ruta = c->fichero("fwrite.c");
  for (auto _ : estado) {
    std::FILE *f = std::fopen(ruta.c_str(), "wb");
    if (f == nullptr) {
      estado.SkipWithError("cannot create the file");
      break;
    }
    for (int64_t i = 0; i < kLineas; ++i) {
      const char *t = kTextos[i % kNumTextos];
      fputs_unlocked(t, f);
      putc_unlocked('\n', f);
    }
    std::fclose(f);
  }
  estado.SetBytesProcessed(static_cast<int64_t>(estado.iterations() * bytes_esperados()));
}

// The reference of the target: the same unlocked writes into a temporary
// beside the file, then what the writer's closing does by hand: fflush,
// fsync of the file, fclose, rename over the file and fsync of its folder.
void BM_texto_fwrite_durable(benchmark::State &estado, const bench::CarpetaTemporal *c,
                             bench::Sitio s) {
  if (const char *fallo = no_sirve(*c, s)) {
    estado.SkipWithError(fallo);
    return;
  }
  const std::string ruta = c->fichero("durable.c");
  const std::string temporal = ruta + ".tmp";
  for (auto _ : estado) {
    std::FILE *f = std::fopen(temporal.c_str(), "wb");
    if (f == nullptr) {
      estado.SkipWithError("cannot create the file");
      break;
    }
    for (int64_t i = 0; i < kLineas; ++i) {
      fputs_unlocked(kTextos[i % kNumTextos], f);
      putc_unlocked('\n', f);
    }
    bool bien = std::fflush(f) == 0 && fsync(fileno(f)) == 0;
    bien = std::fclose(f) == 0 && bien;
    if (!bien || !bench::renombra_durable(c->ruta(), temporal, ruta)) {
      estado.SkipWithError("the durable replacement failed");
      break;
    }
  }
  estado.SetBytesProcessed(static_cast<int64_t>(estado.iterations() * bytes_esperados()));
}

}  // namespace

int main(int argc, char **argv) {
  const bench::CarpetaTemporal carpetas[] = {bench::CarpetaTemporal(bench::Sitio::tmpfs),
                                             bench::CarpetaTemporal(bench::Sitio::disco)};
  for (const auto &[clave, valor] : bench::versiones()) benchmark::AddCustomContext(clave, valor);
  for (bench::Sitio s : {bench::Sitio::tmpfs, bench::Sitio::disco}) {
    const bench::CarpetaTemporal *c = &carpetas[static_cast<int>(s)];
    const std::string sufijo = std::string("/") + bench::nombre_sitio(s);
    benchmark::AddCustomContext(std::string("carpeta_") + bench::nombre_sitio(s),
                                c->ruta() + " (" + c->sistema() + ")");
    benchmark::RegisterBenchmark(("BM_texto_nuestro" + sufijo).c_str(), BM_texto_nuestro, c, s)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("BM_texto_fwrite" + sufijo).c_str(), BM_texto_fwrite, c, s)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("BM_texto_fwrite_durable" + sufijo).c_str(),
                                 BM_texto_fwrite_durable, c, s)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
