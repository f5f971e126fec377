// Benchmarks of records moved through a registration context (the table of
// operations in registro_comun.h): binary write and read against cereal's
// binary archive and a memcpy encoder, editable-text write and read against
// cereal's JSON archive and the durable replacement written by hand (on
// tmpfs and on disk), and equality and checksum of a record of 1 MiB
// against encoding with memcpy and comparing (memcmp) or checksumming
// (libdeflate_crc32) the bytes.  Records per second; an operation whose
// check fails reports an error instead of a figure.  The context of the
// JSON output names the folders' file systems and the references'
// versions.
#include <benchmark/benchmark.h>
#include <libdeflate.h>

#include "registro_comun.h"
#include "versiones.h"

namespace {

uint32_t crc_libdeflate(const void *datos, size_t num) {
  return static_cast<uint32_t>(libdeflate_crc32(0, datos, num));
}

void mide(benchmark::State &estado, bench::Banco *banco, const bench::Operacion &op) {
  if (op.con_ficheros) {
    if (const char *fallo = banco->elige(op.sitio); fallo != nullptr) {
      estado.SkipWithError(fallo);
      return;
    }
  }
  if (op.comprueba != nullptr) {
    if (const char *fallo = (banco->*op.comprueba)(); fallo != nullptr) {
      estado.SkipWithError(fallo);
      return;
    }
  }
  for (auto _ : estado) benchmark::DoNotOptimize((banco->*op.hace)());
  estado.SetItemsProcessed(static_cast<int64_t>(estado.iterations()));
  if (op.bytes > 0)
    estado.SetBytesProcessed(
        static_cast<int64_t>(static_cast<double>(estado.iterations()) * op.bytes));
}

}  // namespace

int main(int argc, char **argv) {
  bench::Banco banco(crc_libdeflate);
  for (const auto &[clave, valor] : bench::versiones()) benchmark::AddCustomContext(clave, valor);
  for (bench::Sitio s : {bench::Sitio::tmpfs, bench::Sitio::disco}) {
    const bench::CarpetaTemporal &c = banco.carpeta(s);
    benchmark::AddCustomContext(std::string("carpeta_") + bench::nombre_sitio(s),
                                c.ruta() + " (" + c.sistema() + ")");
  }
  for (const bench::Operacion &op : bench::Banco::operaciones()) {
    auto *b = benchmark::RegisterBenchmark(
        op.nombre.c_str(), [&banco, &op](benchmark::State &e) { mide(e, &banco, op); });
    b->Unit(op.bytes > 0 ? benchmark::kMicrosecond : benchmark::kNanosecond);
    if (op.con_ficheros) b->UseRealTime();
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
