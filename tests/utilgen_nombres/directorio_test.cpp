// The project builder over directory parts chosen by the test.  This
// program compiles the names unit itself and stands in for quibdir's
// cdir_ruta_acceso_directorio_fichero, so it can hand the builder a
// directory part without its final separator (which quibdir never gives)
// and see that exactly one final backslash, and nothing else, is removed
// before the last component is taken.
#include <gtest/gtest.h>

#include <string>

#include "quibdir.h"
#include "quibstr.h"
#include "soporte.h"
#include "zundra.h"

namespace {

std::string directorio_dado;
std::string ruta_recibida;

}  // namespace

// The stand-in: a new string holding the chosen directory part.
extern "C" char *cdir_ruta_acceso_directorio_fichero(const char *ruta) {
  ruta_recibida = ruta != nullptr ? ruta : "(null)";
  return cad_copia_cadena(directorio_dado.c_str());
}

TEST(ProyectoDeDirectorio, SeQuitaUnaBarraInvertidaFinal) {
  const struct {
    const char *directorio, *proyecto;
  } casos[] = {
      {"c:\\obras\\planos\\", "planos"},
      {"c:\\obras\\planos", "planos"},
      {"planos", "planos"},
      // One backslash goes; the one left ends the text, so the last
      // component is empty.
      {"c:\\obras\\planos\\\\", ""},
      {"c:\\obras\\planos/", ""},
      {"\\", ""},
      {"", ""},
  };
  for (const auto &c : casos) {
    directorio_dado = c.directorio;
    const prueba::Vivos antes = prueba::vivos();
    char *proyecto = utilgen_proyecto_de_path("c:\\obras\\planos\\x.c");
    EXPECT_EQ(ruta_recibida, "c:\\obras\\planos\\x.c");
    EXPECT_EQ(prueba::toma(proyecto), c.proyecto) << c.directorio;
    EXPECT_EQ(prueba::vivos(), antes) << c.directorio;
  }
}

TEST(ProyectoDeDirectorio, MacroDllConElMismoProyecto) {
  for (const char *directorio : {"c:\\obras\\planos\\", "c:\\obras\\planos"}) {
    directorio_dado = directorio;
    EXPECT_EQ(prueba::escribe_en_memoria([](ctxt_escritor *h) {
                utilgen_escribe_macro_dll_de_path_generado(h, "c:\\obras\\planos\\x.c");
              }),
              "DLL_PLANOS")
        << directorio;
  }
}
