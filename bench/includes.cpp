// Benchmark of the include-list writer: utilgen_escribe_includes2 of a list
// of 10,000 and 100,000 names (in no order, about one in ten repeated,
// some repeats differing only in letter case) into a memory writer, beside
// std::sort plus std::unique of the same names with the same order
// (ASCII case first, then bytes) and the same sameness (ASCII case
// ignored); the reference's copy of its input before each sort is left
// out of its time.  Sorting costs n log n, so ten times the names should take
// about 12.5 times as long.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "quibtxt.h"
#include "tablix.h"
#include "zundra.h"

namespace {

// The names, without extension: n entries drawn from 0.9 n distinct ones.
std::vector<std::string> nombres(int64_t n) {
  std::vector<std::string> r;
  r.reserve(static_cast<size_t>(n));
  uint64_t x = 88172645463325252ull;
  const uint64_t distintos = static_cast<uint64_t>(n) * 9 / 10;
  for (int64_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    const uint64_t k = x % distintos;
    std::string s = (k % 3 == 0 ? "Modulo_" : "modulo_") + std::to_string(k) + "_datos";
    r.push_back(std::move(s));
  }
  return r;
}

char minuscula(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The writer's order: ASCII case ignored first, then plain bytes.
bool antes(const std::string &a, const std::string &b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = static_cast<unsigned char>(minuscula(a[i]));
    const unsigned char y = static_cast<unsigned char>(minuscula(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

bool mismo(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (minuscula(a[i]) != minuscula(b[i])) return false;
  return true;
}

void BM_includes_nuestro(benchmark::State &estado) {
  const std::vector<std::string> entrada = nombres(estado.range(0));
  ArrCADENA *lista = utilgen_crea_includes_1("base.h");
  for (const std::string &s : entrada) utilgen_anyade_include(lista, s.c_str(), "h");

  // The number of lines is the number of distinct names, "base.h" included.
  std::vector<std::string> distintos = entrada;
  std::sort(distintos.begin(), distintos.end(), antes);
  const size_t esperadas =
      static_cast<size_t>(std::unique(distintos.begin(), distintos.end(), mismo) -
                          distintos.begin()) +
      1;
  ctxt_escritor *prueba = ctxt_crea_en_memoria(FALSO);
  utilgen_escribe_includes2(lista, "base", "h", prueba);
  uint32_t largo = 0;
  const char *texto = ctxt_texto_memoria(prueba, &largo);
  const size_t lineas =
      texto == nullptr ? 0 : static_cast<size_t>(std::count(texto, texto + largo, '\n'));
  ctxt_cierra(&prueba);
  if (lineas != esperadas) {
    arr_DestruyeCADENA(&lista);
    estado.SkipWithError("the include block does not hold each name once");
    return;
  }

  for (auto _ : estado) {
    ctxt_escritor *h = ctxt_crea_en_memoria(FALSO);
    utilgen_escribe_includes2(lista, "base", "h", h);
    benchmark::DoNotOptimize(ctxt_texto_memoria(h, nullptr));
    ctxt_cierra(&h);
  }
  arr_DestruyeCADENA(&lista);
  estado.SetItemsProcessed(estado.iterations() * estado.range(0));
}

void BM_includes_sort_unique(benchmark::State &estado) {
  std::vector<std::string> entrada = nombres(estado.range(0));
  for (std::string &s : entrada) s += ".h";
  entrada.push_back("base.h");
  std::vector<std::string> v;
  for (auto _ : estado) {
    // The copy of the input (sorting works in place) is not timed.
    estado.PauseTiming();
    v = entrada;
    estado.ResumeTiming();
    std::sort(v.begin(), v.end(), antes);
    v.erase(std::unique(v.begin(), v.end(), mismo), v.end());
    benchmark::DoNotOptimize(v.data());
  }
  estado.SetItemsProcessed(estado.iterations() * estado.range(0));
}

}  // namespace

BENCHMARK(BM_includes_nuestro)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_includes_sort_unique)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
