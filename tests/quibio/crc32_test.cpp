// crc32_test.cpp - the CRC-32: known check values, every implementation
// the processor runs against a bitwise reference over many lengths and
// misalignments, and the incremental form split at every point.
#include "crc32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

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

// Each implementation with the state it is given, not only from 0.
TEST(QuibioCrc32, CadaImplementacionComoLaReferencia) {
  using Impl = uint32_t (*)(uint32_t, const uint8_t *, size_t);
  struct Via {
    const char *nombre;
    Impl f;
    bool disponible;
  };
  const Via vias[] = {
      {"tablas", quibio::crc32::por_tablas, true},
      {"pclmul", quibio::crc32::por_pclmul, quibio::crc32::hay_pclmul()},
      {"vpclmul", quibio::crc32::por_vpclmul, quibio::crc32::hay_vpclmul()},
  };
  const std::vector<uint8_t> datos = aleatorios((1u << 20) + 64, 7);
  std::vector<size_t> largos;
  for (size_t n = 0; n <= 300; ++n) largos.push_back(n);
  largos.insert(largos.end(), {511, 512, 513, 1000, 1023, 1024, 1025, 4095, 4096, 4097, 65536 + 13,
                               (1u << 20) + 31});
  const uint32_t estados[] = {0, 0xFFFFFFFFu, 0x9E3779B9u};
  for (const Via &v : vias) {
    if (!v.disponible) std::printf("[ info ] no %s on this processor: not checked\n", v.nombre);
  }
  for (size_t n : largos) {
    for (size_t desfase = 0; desfase < 16; ++desfase) {
      const uint8_t *p = datos.data() + desfase;
      const uint32_t crc = estados[(n + desfase) % 3];
      const uint32_t esperado = referencia(crc, p, n);
      for (const Via &v : vias) {
        if (!v.disponible) continue;
        ASSERT_EQ(~v.f(~crc, p, n), esperado) << v.nombre << " n=" << n << " desfase=" << desfase;
      }
    }
  }
}

// Continuing from any split point gives the CRC of the whole; the split
// points cross the table, 128-bit and 256-bit stages of the chosen path.
TEST(QuibioCrc32, IncrementalPartidoEnCadaPunto) {
  const std::vector<uint8_t> datos = aleatorios(1500, 11);
  const uint32_t n = static_cast<uint32_t>(datos.size());
  const uint32_t total = referencia(0, datos.data(), n);
  ASSERT_EQ(quibio_crc32(0, datos.data(), n), total);
  for (uint32_t k = 0; k <= n; ++k) {
    uint32_t crc = quibio_crc32(0, datos.data(), k);
    ASSERT_EQ(quibio_crc32(crc, datos.data() + k, n - k), total) << "k=" << k;
  }
  // In three pieces as well.
  for (uint32_t k = 0; k + 700 <= n; k += 37) {
    uint32_t crc = quibio_crc32(0, datos.data(), k);
    crc = quibio_crc32(crc, datos.data() + k, 700);
    ASSERT_EQ(quibio_crc32(crc, datos.data() + k + 700, n - k - 700), total) << "k=" << k;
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
