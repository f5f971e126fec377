// crc32_test.cpp - the CRC-32: known check values, each path the processor
// runs (and the copying form of each) against an independent reference
// over many lengths and misalignments, the incremental form split at every
// point, and combining CRCs and taking a part out again.
#include "crc32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "crc32_vias.h"
#include "quibio.h"
#include "soporte.h"

namespace {

// The definition, one bit at a time (zlib's CRC-32, complemented).
uint32_t referencia(uint32_t crc, const uint8_t *p, size_t n) {
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int b = 0; b < 8; ++b) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

// The same a byte at a time from a table built by the definition, for the
// long inputs.
uint32_t referencia_larga(uint32_t crc, const uint8_t *p, size_t n) {
  static const std::vector<uint32_t> tabla = [] {
    std::vector<uint32_t> t(256);
    for (uint32_t b = 0; b < 256; ++b) {
      const uint8_t byte = static_cast<uint8_t>(b);
      t[b] = ~referencia(0xFFFFFFFFu, &byte, 1);  // state 0 after the byte
    }
    return t;
  }();
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = tabla[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

std::vector<uint8_t> aleatorios(size_t n, unsigned semilla) {
  std::mt19937 g(semilla);
  std::vector<uint8_t> r(n);
  for (auto &b : r) b = static_cast<uint8_t>(g());
  return r;
}

TEST(QuibioCrc32, ValoresConocidos) {
  std::string incremental;
  for (int i = 0; i < 32; ++i) incremental += static_cast<char>(i);
  const struct {
    std::string datos;
    uint32_t crc;
  } casos[] = {
      {"", 0x00000000u},
      {"a", 0xE8B7BE43u},
      {"abc", 0x352441C2u},
      {"123456789", 0xCBF43926u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
      {std::string(32, '\0'), 0x190A55ADu},
      {std::string(32, '\xFF'), 0xFF6CAB0Bu},
      {incremental, 0x91267E8Au},
      {std::string(4096, '\0'), 0xC71C0011u},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.datos.size());
    EXPECT_EQ(quibio_crc32(0, c.datos.data(), static_cast<uint32_t>(c.datos.size())), c.crc);
    fichmem *fm = fichmem_crea_de_bytes(c.datos.data(), static_cast<uint32_t>(c.datos.size()));
    EXPECT_EQ(fichmem_calcula_crc32(fm), c.crc);
    fichmem_destruye(&fm);
  }
}

// One path per test, skipped with the reason where the processor cannot
// run it.
class CrcPorVia : public ::testing::TestWithParam<size_t> {
 protected:
  void SetUp() override {
    via_ = zundra_crc32::kVias[GetParam()];
    if (!via_->hay()) {
      GTEST_SKIP() << "the " << via_->nombre
                   << " path is not checked: this processor (or its system) lacks what it needs";
    }
  }
  const zundra_crc32::Via *via_ = nullptr;
};

// Every length to 600 (the table, 128-bit, wide-vector and tail stages and
// their joins), then a spread to a few MiB, at each misalignment of source
// and destination, from states other than 0; the copy writes exactly the
// bytes asked for, also in place.
TEST_P(CrcPorVia, ComoLaReferenciaCalculandoYCopiando) {
  constexpr size_t kMargen = 64;
  const std::vector<uint8_t> datos = aleatorios((4u << 20) + 2 * kMargen, 7);
  std::vector<uint8_t> destino(datos.size() + 2 * kMargen);
  std::vector<size_t> largos;
  for (size_t n = 0; n <= 600; ++n) largos.push_back(n);
  for (size_t n = 601; n < (4u << 20); n = n * 5 / 4 + 61) largos.push_back(n);
  largos.insert(largos.end(), {1023, 1024, 1025, 4095, 4096, 4097, 65536, 65536 + 13, 1u << 20,
                               (1u << 20) + 31, 4u << 20});
  const uint32_t estados[] = {0, 0xFFFFFFFFu, 0x9E3779B9u};
  for (size_t n : largos) {
    // Long inputs at a spread of misalignments, short ones at all 64.
    const size_t paso = n <= 600 ? 1 : 13;
    for (size_t desfase = n % paso; desfase < 64; desfase += paso) {
      const uint8_t *p = datos.data() + desfase;
      const uint32_t crc = estados[(n + desfase) % 3];
      const uint32_t esperado = n <= 600 ? referencia(crc, p, n) : referencia_larga(crc, p, n);
      ASSERT_EQ(~via_->calcula(~crc, p, n), esperado) << "n=" << n << " desfase=" << desfase;

      const size_t a = kMargen + (desfase * 7) % 64;  // the destination's own misalignment
      std::memset(destino.data(), 0xA5, a + n + kMargen);
      ASSERT_EQ(~via_->copia(~crc, destino.data() + a, p, n), esperado)
          << "copy n=" << n << " desfase=" << desfase;
      ASSERT_EQ(std::memcmp(destino.data() + a, p, n), 0) << "copy n=" << n;
      for (size_t i = 0; i < kMargen; ++i) {
        ASSERT_EQ(destino[a - 1 - i], 0xA5) << "written before, n=" << n;
        ASSERT_EQ(destino[a + n + i], 0xA5) << "written after, n=" << n;
      }
      if (n <= 600 || desfase == 0) {
        uint8_t *q = destino.data() + a;  // in place: same bytes, same CRC
        ASSERT_EQ(~via_->copia(~crc, q, q, n), esperado) << "in place n=" << n;
        ASSERT_EQ(std::memcmp(q, p, n), 0) << "in place n=" << n;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Vias, CrcPorVia, ::testing::Range<size_t>(0, zundra_crc32::kNumVias),
                         [](const ::testing::TestParamInfo<size_t> &i) {
                           return std::string(zundra_crc32::kVias[i.param]->nombre);
                         });

// Continuing from any split point gives the CRC of the whole; the split
// points cross the table and vector stages of the chosen path.  The public
// copying form continues the same way.
TEST(QuibioCrc32, IncrementalPartidoEnCadaPunto) {
  const std::vector<uint8_t> datos = aleatorios(1500, 11);
  const uint32_t n = static_cast<uint32_t>(datos.size());
  const uint32_t total = referencia(0, datos.data(), n);
  ASSERT_EQ(quibio_crc32(0, datos.data(), n), total);
  std::vector<uint8_t> copia(n);
  for (uint32_t k = 0; k <= n; ++k) {
    uint32_t crc = quibio_crc32(0, datos.data(), k);
    ASSERT_EQ(quibio_crc32(crc, datos.data() + k, n - k), total) << "k=" << k;
    crc = zundra_crc32::copia(0, copia.data(), datos.data(), k);
    ASSERT_EQ(zundra_crc32::copia(crc, copia.data() + k, datos.data() + k, n - k), total);
    ASSERT_EQ(copia, datos) << "k=" << k;
  }
  // In three pieces as well.
  for (uint32_t k = 0; k + 700 <= n; k += 37) {
    uint32_t crc = quibio_crc32(0, datos.data(), k);
    crc = quibio_crc32(crc, datos.data() + k, 700);
    ASSERT_EQ(quibio_crc32(crc, datos.data() + k + 700, n - k - 700), total) << "k=" << k;
  }
}

// Combining the CRCs of two pieces gives the CRC of both, from any start;
// each inverse gives back the other piece's CRC.  Splits at random points,
// with pieces from empty to a MiB.
TEST(QuibioCrc32, CombinaYQuitaUnaParte) {
  const std::vector<uint8_t> datos = aleatorios((1u << 20) + 4096, 5);
  std::mt19937 g(99);
  for (int caso = 0; caso < 300; ++caso) {
    // Lengths of every magnitude: the bit count is drawn first.
    auto largo = [&](size_t tope) {
      const size_t v = g() & ((size_t{1} << (g() % 21)) - 1);
      return v < tope ? v : tope;
    };
    const size_t na = largo(datos.size());
    const size_t nb = largo(datos.size() - na);
    const uint32_t inicio = caso % 2 == 0 ? 0 : g();
    const uint8_t *a = datos.data();
    const uint8_t *b = datos.data() + na;
    const uint32_t crc_a = zundra_crc32::calcula(inicio, a, na);
    const uint32_t crc_b = zundra_crc32::calcula(0, b, nb);
    const uint32_t crc_ab = referencia_larga(inicio, a, na + nb);
    SCOPED_TRACE("na=" + std::to_string(na) + " nb=" + std::to_string(nb));
    ASSERT_EQ(zundra_crc32::combina(crc_a, crc_b, nb), crc_ab);
    ASSERT_EQ(zundra_crc32::quita_prefijo(crc_ab, crc_a, nb), crc_b);
    ASSERT_EQ(zundra_crc32::quita_sufijo(crc_ab, crc_b, nb), crc_a);
  }
}

// Lengths beyond any buffer: each inverse undoes combining, for lengths
// using every hexadecimal digit of 64 bits, and combining is associative.
TEST(QuibioCrc32, CombinaLargosDeSesentaYCuatroBits) {
  std::mt19937_64 g(3);
  for (int caso = 0; caso < 200; ++caso) {
    const uint32_t a = static_cast<uint32_t>(g()), b = static_cast<uint32_t>(g()),
                   c = static_cast<uint32_t>(g());
    const uint64_t n = g() >> (g() % 64);
    const uint32_t x = zundra_crc32::combina(a, b, n);
    ASSERT_EQ(zundra_crc32::quita_sufijo(x, b, n), a) << "n=" << n;
    ASSERT_EQ(zundra_crc32::quita_prefijo(x, a, n), b) << "n=" << n;
    const uint64_t nb = n >> 1, nc = g() >> 1 >> (g() % 63);  // no sum past 64 bits
    SCOPED_TRACE("nb=" + std::to_string(nb) + " nc=" + std::to_string(nc));
    const uint32_t ab = zundra_crc32::combina(a, b, nb);
    const uint32_t abc = zundra_crc32::combina(ab, c, nc);
    ASSERT_EQ(zundra_crc32::combina(a, zundra_crc32::combina(b, c, nc), nb + nc), abc);
    ASSERT_EQ(zundra_crc32::quita_sufijo(abc, c, nc), ab);
    ASSERT_EQ(zundra_crc32::quita_sufijo(ab, b, nb), a);
    ASSERT_EQ(zundra_crc32::quita_prefijo(ab, a, nb), b);
  }
}

TEST(QuibioCrc32, NuloComoZlib) {
  prueba::CapturaInformes informes;
  EXPECT_EQ(quibio_crc32(0x1234u, nullptr, 0), 0u);  // zlib's way of asking the initial value
  EXPECT_EQ(informes.cuantos(), 0u);
  EXPECT_EQ(quibio_crc32(0x1234u, nullptr, 5), 0u);
  EXPECT_EQ(fichmem_calcula_crc32(nullptr), 0u);
  ASSERT_EQ(informes.cuantos(), 2u);
  for (const auto &i : informes.informes()) EXPECT_EQ(i.ubicacion, "quibio");
  EXPECT_EQ(informes.informes()[0].expresion, "(datos) != NULL");
  EXPECT_EQ(informes.informes()[1].expresion, "(fm) != NULL");
}

}  // namespace
