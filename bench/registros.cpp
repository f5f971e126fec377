// Benchmarks of records moved through a registration context (the table of
// operations in registro_comun.h): binary write and read against cereal's
// binary archive and a memcpy encoder, editable-text write and read against
// cereal's JSON archive and the durable replacement written by hand (on
// tmpfs and on disk), and equality and checksum of a record of 1 MiB
// against encoding with memcpy and comparing (memcmp) or checksumming
// (libdeflate_crc32) the bytes.  Records per second; an operation whose
// check fails reports an error instead of a figure.  The durable write on
// disk is also timed in turns (BM_turnos_texto_escribe/disco): ours and
// the replacements by hand one after the other within each iteration, each
// side's mean time per write in a counter (nuestro_ns, durable_ns,
// durable_tmpfile_ns), so that all meet the same moments of a busy
// device.  The context of the JSON output names the
// folders' file systems and the references' versions.
#include <benchmark/benchmark.h>
#include <libdeflate.h>

#include <chrono>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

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

// Operations that do the same work on the same folder, in turn within each
// iteration (which goes first rotates), each timed apart: every side meets
// the same moments of a busy device.  Each side's mean time per run is the
// counter named by its label with "_ns".
void mide_en_turnos(benchmark::State &estado, bench::Banco *banco,
                    const std::vector<std::pair<std::string, const bench::Operacion *>> &lados) {
  for (const auto &lado : lados) {
    const bench::Operacion *op = lado.second;
    const char *fallo = banco->elige(op->sitio);
    if (fallo == nullptr && op->comprueba != nullptr) fallo = (banco->*op->comprueba)();
    if (fallo != nullptr) {
      estado.SkipWithError(fallo);
      return;
    }
  }
  using reloj = std::chrono::steady_clock;
  const size_t n = lados.size();
  std::vector<double> tiempos(n, 0.0);
  size_t vuelta = 0;
  for (auto _ : estado) {
    double total = 0;
    for (size_t k = 0; k < n; ++k) {
      const size_t i = (vuelta + k) % n;
      const auto t0 = reloj::now();
      benchmark::DoNotOptimize((banco->*(lados[i].second->hace))());
      const double t = std::chrono::duration<double>(reloj::now() - t0).count();
      tiempos[i] += t;
      total += t;
    }
    ++vuelta;
    estado.SetIterationTime(total);
  }
  const double veces = static_cast<double>(estado.iterations());
  for (size_t i = 0; i < n; ++i) estado.counters[lados[i].first + "_ns"] = tiempos[i] / veces * 1e9;
}

const bench::Operacion *busca(const std::string &nombre) {
  for (const bench::Operacion &op : bench::Banco::operaciones())
    if (op.nombre == nombre) return &op;
  return nullptr;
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
  // Our durable write on disk against the replacements by hand, in turns.
  {
    std::vector<std::pair<std::string, const bench::Operacion *>> lados;
    for (const char *etiqueta : {"nuestro", "durable", "durable_tmpfile"}) {
      const std::string nombre = std::string(std::strcmp(etiqueta, "nuestro") == 0
                                                 ? "BM_texto_escribe_nuestro"
                                                 : std::string("BM_texto_escribe_") + etiqueta) +
                                 "/disco";
      if (const bench::Operacion *op = busca(nombre)) lados.emplace_back(etiqueta, op);
    }
    if (lados.size() > 1) {
      benchmark::RegisterBenchmark(
          "BM_turnos_texto_escribe/disco",
          [&banco, lados](benchmark::State &e) { mide_en_turnos(e, &banco, lados); })
          ->Unit(benchmark::kMicrosecond)
          ->UseManualTime();
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
