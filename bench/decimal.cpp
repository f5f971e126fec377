// Benchmark of fundix's double formatter (siblings/fundix/decimal.cpp,
// compiled into this program: it is internal to fundix) beside
// std::to_chars(first, last, double), which it must equal: the 1,000
// doubles of the record benchmarks' sequence (std::sin(i * 0.001) * 1000.0,
// bench/registro_comun.h) and 1,000 finite doubles of pseudo-random bits.
// Each iteration formats the 1,000 values into one buffer, as the text
// encoding does; items are doubles, so the time per item is per double.
#include "decimal.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kValores = 1000;

std::vector<double> serie() {
  std::vector<double> v(kValores);
  for (int i = 0; i < kValores; ++i) v[static_cast<size_t>(i)] = std::sin(i * 0.001) * 1000.0;
  return v;
}

std::vector<double> bits_al_azar() {
  std::mt19937_64 azar(12345);
  std::vector<double> v;
  while (v.size() < kValores) {
    const double d = std::bit_cast<double>(azar());
    if (std::isfinite(d)) v.push_back(d);
  }
  return v;
}

size_t con_nuestro(const std::vector<double> &v, char *salida) {
  char *p = salida;
  for (double d : v) {
    p += fundix::escribe_double(d, p);
    *p++ = ' ';
  }
  return static_cast<size_t>(p - salida);
}

size_t con_to_chars(const std::vector<double> &v, char *salida) {
  char *p = salida;
  for (double d : v) {
    p = std::to_chars(p, p + fundix::kLargoDouble, d).ptr;
    *p++ = ' ';
  }
  return static_cast<size_t>(p - salida);
}

template <size_t (*Escribe)(const std::vector<double> &, char *)>
void mide(benchmark::State &estado, const std::vector<double> &v) {
  std::vector<char> salida(v.size() * (fundix::kLargoDouble + 1));
  // The check: both write the same text.
  std::vector<char> a(salida.size()), b(salida.size());
  const size_t na = con_nuestro(v, a.data()), nb = con_to_chars(v, b.data());
  if (na != nb || std::memcmp(a.data(), b.data(), na) != 0) {
    estado.SkipWithError("the texts differ from std::to_chars");
    return;
  }
  for (auto _ : estado) {
    benchmark::DoNotOptimize(Escribe(v, salida.data()));
    benchmark::ClobberMemory();
  }
  estado.SetItemsProcessed(estado.iterations() * static_cast<int64_t>(v.size()));
}

void BM_decimal_serie_nuestro(benchmark::State &e) {
  mide<con_nuestro>(e, serie());
}
void BM_decimal_serie_to_chars(benchmark::State &e) {
  mide<con_to_chars>(e, serie());
}
void BM_decimal_azar_nuestro(benchmark::State &e) {
  mide<con_nuestro>(e, bits_al_azar());
}
void BM_decimal_azar_to_chars(benchmark::State &e) {
  mide<con_to_chars>(e, bits_al_azar());
}

}  // namespace

BENCHMARK(BM_decimal_serie_nuestro);
BENCHMARK(BM_decimal_serie_to_chars);
BENCHMARK(BM_decimal_azar_nuestro);
BENCHMARK(BM_decimal_azar_to_chars);

BENCHMARK_MAIN();
