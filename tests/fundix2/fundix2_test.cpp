// The network unit name: read once from FUNDIX2_UNIDAD_RED, "local" by
// default.  Each setting is tried in a fresh process, since the name is
// read on first use.
#include "fundix2.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "qbassert.h"
#include "soporte.h"

namespace {

// Sets the environment variable nombre to valor; each system's own call.
// Windows has no unset apart from "", which removes it: nullptr is not
// given there (kSeQuitaConNulo).
#if defined(_WIN32)
constexpr bool kSeQuitaConNulo = false;
void pon_entorno(const char *nombre, const char *valor) {
  _putenv_s(nombre, valor);  // "" removes it
}
#else
constexpr bool kSeQuitaConNulo = true;
void pon_entorno(const char *nombre, const char *valor) {
  if (valor == nullptr) {
    unsetenv(nombre);
  } else {
    setenv(nombre, valor, 1);
  }
}
#endif

// Exits 0 when unit 0 is named esperado after the variable is set to valor
// (nullptr: unset) and a later change of the variable has no effect.
void comprueba_nombre(const char *valor, const char *esperado) {
  pon_entorno("FUNDIX2_UNIDAD_RED", valor);
  const char *nombre = subred_nombre_unidad(0);
  pon_entorno("FUNDIX2_UNIDAD_RED", "otra");
  bool bien =
      nombre != nullptr && std::strcmp(nombre, esperado) == 0 && subred_nombre_unidad(0) == nombre;
  std::exit(bien ? 0 : 1);
}

}  // namespace

TEST(Fundix2DeathTest, NombreDeLaUnidad) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(comprueba_nombre("\\\\servidor\\obras", "\\\\servidor\\obras"),
              testing::ExitedWithCode(0), "");
  if (kSeQuitaConNulo) {
    EXPECT_EXIT(comprueba_nombre(nullptr, "local"), testing::ExitedWithCode(0), "");
  }
  EXPECT_EXIT(comprueba_nombre("", "local"), testing::ExitedWithCode(0), "");
}

TEST(Fundix2, OtroNumeroSeInformaYDaElMismoNombre) {
  const char *nombre = subred_nombre_unidad(0);
  ASSERT_NE(nombre, nullptr);
  prueba::CapturaInformes captura;
  EXPECT_EQ(subred_nombre_unidad(1), nombre);
  EXPECT_EQ(subred_nombre_unidad(-1), nombre);
  auto informes = captura.informes();
  ASSERT_EQ(informes.size(), 2u);
  EXPECT_EQ(informes[0].ubicacion, "fundix2");
}
