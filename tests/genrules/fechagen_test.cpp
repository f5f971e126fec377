// fechagen_test.cpp - the dates of generated and translated files.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "quibdir.h"
#include "soporte.h"
#include "zundra.h"

namespace {

int32_t redondea(int32_t f) {
  return timefich_redondea_fecha(f);
}

TEST(Fechagen, FechaDeFicheroGenerado) {
  struct Caso {
    int32_t fecha;
    uint16_t num;
    int32_t resultado;
  } const casos[] = {
      {315576000, 0, redondea(315576000)},
      {315576001, 1, redondea(315576101)},
      {315576000, 65535, redondea(315576000 + 6553500)},
      {1, 65535, redondea(6553501)},
      {0, 3, redondea(300)},
      {-6553500, 65535, redondea(0)},
      // Near the top of the range the sum saturates at the largest date.
      {INT32_MAX - 6553500, 65535, redondea(INT32_MAX)},
      {INT32_MAX - 100, 1, redondea(INT32_MAX)},
      {INT32_MAX - 99, 1, redondea(INT32_MAX)},
      {INT32_MAX - 6553499, 65535, redondea(INT32_MAX)},
      {INT32_MAX, 65535, redondea(INT32_MAX)},
      {INT32_MAX, 0, redondea(INT32_MAX)},
  };
  prueba::CapturaInformes informes;
  for (const Caso &c : casos) {
    SCOPED_TRACE(std::to_string(c.fecha) + " + 100 * " + std::to_string(c.num));
    EXPECT_EQ(fechagen_fecha_de_fichero_generado(c.fecha, c.num), c.resultado);
  }
  EXPECT_EQ(informes.cuantos(), 0u);
}

TEST(Fechagen, FechaDeFicheroTraducido) {
  const std::string g = "fecha_generado_a_traducir > 0";
  const std::string t = "fecha_fichero_traducciones > 0";
  using V = std::vector<std::string>;
  struct Caso {
    int32_t generado, traducciones, resultado;
    V informes;
  } const casos[] = {
      // No translations file: the generated date exactly as given.
      {315576001, -1, 315576001, {}},
      {INT32_MAX, -1, INT32_MAX, {}},
      {0, -1, 0, {g}},
      {-7, -1, -7, {g}},
      // Each date halved on its own, then summed and rounded.
      {3, 5, redondea(3), {}},
      {4, 6, redondea(5), {}},
      {8, 8, redondea(8), {}},
      {9, 9, redondea(8), {}},
      {315576000, 315576100, redondea(315576050), {}},
      {INT32_MAX, INT32_MAX, redondea(INT32_MAX - 1), {}},  // no overflow
      // Bad dates are reported and the calculation goes on with them.
      {0, 10, redondea(5), {g}},
      {10, 0, redondea(5), {t}},
      {10, -2, redondea(4), {t}},
      {0, 0, redondea(0), {g, t}},
      {-3, -2, redondea(-2), {g, t}},
      {1, INT32_MIN, redondea(INT32_MIN / 2), {t}},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(std::to_string(c.generado) + ", " + std::to_string(c.traducciones));
    prueba::CapturaInformes informes;
    EXPECT_EQ(fechagen_fecha_de_fichero_traducido(c.generado, c.traducciones), c.resultado);
    EXPECT_EQ(informes.expresiones(), c.informes);
    for (const prueba::Informe &i : informes.informes()) {
      EXPECT_EQ(i.ubicacion, "fechagen (ZUNDRA.DLL)");
    }
  }
}

}  // namespace
