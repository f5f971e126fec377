// Benchmark of the quoted string literals: the splitter (narrow and wide)
// and the lines function on 1 MiB and 16 MiB of text, the narrow ones also
// on 256 MiB, in bytes per second, beside memcpy of the same bytes as the
// memory limit.  Both functions work in one pass, so 16 MiB should take
// about 16 times what 1 MiB takes, and 256 MiB 256 times.
#include <benchmark/benchmark.h>

#include <climits>
#include <cstdio>
#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <string>
#include <vector>

#include "quibstr.h"
#include "zundra.h"

namespace {

// A quoted text of n interior characters with nothing to escape.
std::string texto_entrecomillado(size_t n) {
  const std::string frase = "El veloz murcielago hindu comia feliz cardillo y kiwi 0123456789 ";
  std::string r = "\"";
  while (r.size() < n + 1) r += frase;
  r.resize(n + 1);
  return r + "\"";
}

// A text of n bytes in lines of about 60, with characters to escape.
std::string texto_en_lineas(size_t n) {
  const std::string linea = "La cigüeña tocaba el saxofón detrás del palenque de paja \"x\"\\y\n";
  std::string r;
  while (r.size() < n) r += linea;
  r.resize(n);
  return r;
}

void divide(benchmark::State &estado, bool ancho) {
  const std::string entrada = texto_entrecomillado(static_cast<size_t>(estado.range(0)));
  // One untimed run, so that the timed ones find the result's pages mapped
  // (a single iteration of 256 MiB would otherwise count its page faults).
  char *previo =
      ancho ? utilgen_cadena_unicode_entrecomillada_para_generacion_codigo(entrada.c_str(), "    ",
                                                                           CIERTO)
            : utilgen_cadena_entrecomillada_para_generacion_codigo(entrada.c_str(), "    ", CIERTO);
  quibstr_destruye(&previo);
  for (auto _ : estado) {
    char *r = ancho ? utilgen_cadena_unicode_entrecomillada_para_generacion_codigo(entrada.c_str(),
                                                                                   "    ", CIERTO)
                    : utilgen_cadena_entrecomillada_para_generacion_codigo(entrada.c_str(), "    ",
                                                                           CIERTO);
    benchmark::DoNotOptimize(r);
    quibstr_destruye(&r);
  }
  estado.SetBytesProcessed(static_cast<int64_t>(estado.iterations()) * estado.range(0));
}

void BM_divide(benchmark::State &estado) {
  divide(estado, false);
}
void BM_divide_ancho(benchmark::State &estado) {
  divide(estado, true);
}

void lineas(benchmark::State &estado, qb_logico es_unicode) {
  const std::string texto = texto_en_lineas(static_cast<size_t>(estado.range(0)));
  // One untimed run, as for the splitter.
  char *previo = utilgen_dame_lineas_entrecomilladas_para_generacion_codigo(texto.c_str(), "    ",
                                                                            CIERTO, es_unicode);
  quibstr_destruye(&previo);
  for (auto _ : estado) {
    char *r = utilgen_dame_lineas_entrecomilladas_para_generacion_codigo(texto.c_str(), "    ",
                                                                         CIERTO, es_unicode);
    benchmark::DoNotOptimize(r);
    quibstr_destruye(&r);
  }
  estado.SetBytesProcessed(static_cast<int64_t>(estado.iterations()) * estado.range(0));
}

void BM_lineas(benchmark::State &estado) {
  lineas(estado, FALSO);
}
void BM_lineas_ancho(benchmark::State &estado) {
  lineas(estado, CIERTO);
}

// The reference: copying the same number of bytes.
void BM_memcpy(benchmark::State &estado) {
  const size_t n = static_cast<size_t>(estado.range(0));
  std::vector<char> origen(n, 'a'), destino(n);
  for (auto _ : estado) {
    std::memcpy(destino.data(), origen.data(), n);
    benchmark::DoNotOptimize(destino.data());
    benchmark::ClobberMemory();
  }
  estado.SetBytesProcessed(static_cast<int64_t>(estado.iterations()) * estado.range(0));
}

constexpr int64_t kMiB = 1 << 20;

}  // namespace

BENCHMARK(BM_memcpy)->Arg(kMiB)->Arg(16 * kMiB)->Arg(256 * kMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_divide)->Arg(kMiB)->Arg(16 * kMiB)->Arg(256 * kMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_divide_ancho)->Arg(kMiB)->Arg(16 * kMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_lineas)->Arg(kMiB)->Arg(16 * kMiB)->Arg(256 * kMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_lineas_ancho)->Arg(kMiB)->Arg(16 * kMiB)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
#if defined(__GLIBC__)
  // Keep freed memory in the heap: otherwise every iteration over 16 MiB
  // maps fresh pages and the page faults, not the work, set the time.
  // No block is mapped apart, whatever its size.
  if (mallopt(M_MMAP_MAX, 0) != 1 || mallopt(M_TRIM_THRESHOLD, INT_MAX) != 1) {
    std::fprintf(stderr, "bench_literales: cannot keep freed memory in the heap\n");
    return 1;
  }
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
