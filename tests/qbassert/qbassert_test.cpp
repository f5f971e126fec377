// error_interno: the default line on standard error, the counter, the
// installed handler (atomic, any thread) and QBASSERT_ABORT.
#include "qbassert.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "ambix.h"
#include "soporte.h"

namespace {

// What the default handler writes for one report.
std::string linea_por_defecto(const char *expresion, const char *ubicacion, int linea) {
  // Returns what reached standard error between the two calls, so it yields the default line only
  // while no other handler is installed. GoogleTest allows one such capture at a time.
  testing::internal::CaptureStderr();
  error_interno(expresion, ubicacion, linea);
  return testing::internal::GetCapturedStderr();
}

// Atomic because InformesDesdeVariosHilos runs the handlers from several threads at once.
std::atomic<int> recibidos{0};
void cuenta(const char *, const char *, int) {
  ++recibidos;
}
std::atomic<int> otros{0};
void otro(const char *, const char *, int) {
  ++otros;
}

#if defined(_WIN32)
void pon_entorno(const char *nombre, const char *valor) {
  _putenv_s(nombre, valor);
}
#else
void pon_entorno(const char *nombre, const char *valor) {
  // The final 1 overwrites a value inherited from the environment, which could otherwise decide
  // the death tests.
  setenv(nombre, valor, 1);
}
#endif

}  // namespace

TEST(Qbassert, LineaPorDefecto) {
  static const char fuera[] = "Leyendo fichero datos.txt";
  static const qb_wchar dentro[] = QB_W("fase 2");
  const struct {
    const char *expresion, *ubicacion;
    int linea;
    bool contextos;
    const char *esperada;
  } casos[] = {
      {"(include) != NULL", "utilgen (ZUNDRA.DLL)", 120, false,
       "error_interno: (include) != NULL [utilgen (ZUNDRA.DLL), line 120]\n"},
      {"(include) != NULL", "utilgen (ZUNDRA.DLL)", 120, true,
       "error_interno: (include) != NULL [utilgen (ZUNDRA.DLL), line 120] in: Leyendo fichero "
       "datos.txt > fase 2\n"},
      {nullptr, nullptr, -3, false, "error_interno: (null) [(null), line -3]\n"},
      {"", "", 0, false, "error_interno:  [, line 0]\n"},
  };
  for (const auto &c : casos) {
    if (c.contextos) {
      // The narrow context is entered first and the wide one inside it; the line lists them
      // outermost first, "Leyendo fichero datos.txt > fase 2". They are left in reverse order,
      // before the comparison, so the next case starts without them.
      qbassert_dentroDeContexto(fuera);
      contexto_dentroDeContexto_u(dentro);
    }
    std::string linea = linea_por_defecto(c.expresion, c.ubicacion, c.linea);
    if (c.contextos) {
      contexto_fueraDeContexto_u(dentro);
      qbassert_fueraDeContexto(fuera);
    }
    EXPECT_EQ(linea, c.esperada);
  }
}

TEST(Qbassert, LineaLargaSeCorta) {
  std::string larga(10000, 'x');
  std::string linea = linea_por_defecto(larga.c_str(), "u", 1);
  // The cut line is 4096 bytes, newline included: 4095 of text, then '\n' at index 4095. Finding
  // the first newline there also shows there is no earlier one.
  ASSERT_EQ(linea.size(), 4096u);
  EXPECT_EQ(linea.substr(0, 20), "error_interno: xxxxx");
  EXPECT_EQ(linea.back(), '\n');
  EXPECT_EQ(linea.find('\n'), 4095u);
}

TEST(Qbassert, ManejadorInstaladoYContador) {
  recibidos = 0;
  qbassert_manejador previo = qbassert_instala_manejador(cuenta);
  // The count runs on across tests in the same process, so only differences from a starting value
  // are checked.
  uint32_t antes = qbassert_num_errores();
  EXPECT_EQ(error_interno("a", "b", 1), 0);
  EXPECT_EQ(error_interno("a", "b", 2), 0);
  EXPECT_EQ(qbassert_num_errores(), antes + 2);
  EXPECT_EQ(recibidos.load(), 2);
  // Each install returns the handler it replaces, so these two calls check what was installed and
  // also put previo back.
  EXPECT_EQ(qbassert_instala_manejador(otro), cuenta);
  EXPECT_EQ(qbassert_instala_manejador(previo), otro);

  // NULL restores the default line, still counted.
  qbassert_manejador guardado = qbassert_instala_manejador(nullptr);
  uint32_t con_defecto = qbassert_num_errores();
  EXPECT_NE(linea_por_defecto("c", "d", 3), "");
  EXPECT_EQ(qbassert_num_errores(), con_defecto + 1);
  EXPECT_EQ(qbassert_instala_manejador(guardado), nullptr);
}

TEST(Qbassert, ManejadorRecibeTextosYContextos) {
  static const char contexto[] = "Escribiendo salida.c";
  prueba::CapturaInformes captura;
  qbassert_dentroDeContexto(contexto);
  error_interno("p != NULL", "verbix", 42);
  qbassert_fueraDeContexto(contexto);
  // Reported after the context is left, so its contexts must be empty; the null texts must arrive
  // as "(null)".
  error_interno(nullptr, nullptr, 7);
  auto informes = captura.informes();
  ASSERT_EQ(informes.size(), 2u);
  EXPECT_EQ(informes[0].expresion, "p != NULL");
  EXPECT_EQ(informes[0].ubicacion, "verbix");
  EXPECT_EQ(informes[0].linea, 42);
  EXPECT_EQ(informes[0].contextos, "Escribiendo salida.c");
  EXPECT_EQ(informes[1].expresion, "(null)");
  EXPECT_EQ(informes[1].ubicacion, "(null)");
  EXPECT_EQ(informes[1].contextos, "");
}

// Reports from many threads while the handler is swapped: every report is
// counted and handled by one of the two handlers.
TEST(Qbassert, InformesDesdeVariosHilos) {
  // ManejadorInstaladoYContador also adds to recibidos, so both counters start again from zero.
  recibidos = 0;
  otros = 0;
  qbassert_manejador previo = qbassert_instala_manejador(cuenta);
  uint32_t antes = qbassert_num_errores();
  constexpr int kHilos = 8, kInformes = 2000;
  std::vector<std::thread> hilos;
  for (int h = 0; h < kHilos; ++h) {
    hilos.emplace_back([] {
      for (int i = 0; i < kInformes; ++i) error_interno("x", "y", i);
    });
  }
  // Even i installs otro and odd i cuenta, so the last pass, i = 999, leaves cuenta in place.
  for (int i = 0; i < 1000; ++i) qbassert_instala_manejador(i % 2 ? cuenta : otro);
  // Join before restoring previo: a report still running after that would reach neither counter,
  // and the sum would fall short of 8 * 2000 = 16000.
  for (auto &h : hilos) h.join();
  qbassert_instala_manejador(previo);
  EXPECT_EQ(qbassert_num_errores() - antes, uint32_t{kHilos * kInformes});
  EXPECT_EQ(recibidos.load() + otros.load(), kHilos * kInformes);
}

TEST(QbassertDeathTest, AbortaConQbassertAbort) {
  // The threadsafe style runs the test binary again for each death statement instead of continuing
  // from a fork of this process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The setting is read at the first report, so it is made in a fresh
  // process; the line is still written before the abort.
  EXPECT_DEATH(
      {
        pon_entorno("QBASSERT_ABORT", "1");
        error_interno("fatal != 0", "prueba", 9);
      },
      "error_interno: fatal != 0 \\[prueba, line 9\\]");
  // With "0" the report must return: status 3 can only come from the exit after it, and the
  // pattern checks that the line was still written.
  EXPECT_EXIT(
      {
        pon_entorno("QBASSERT_ABORT", "0");
        error_interno("no fatal", "prueba", 10);
        std::exit(3);
      },
      testing::ExitedWithCode(3), "no fatal");
}
