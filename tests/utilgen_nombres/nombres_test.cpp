// Macro, project and message-file names: the builders' texts (each a new
// string, no temporary left), the writers handing their arguments and
// the right text-output functions to their primitives, and null input
// reported without a crash or a leftover.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "quibdir.h"
#include "quibstr.h"
#include "soporte.h"
#include "verbix.h"
#include "zundra.h"

using prueba::escribe_en_memoria;
using prueba::toma;

namespace {

// Calls f, checks that its result is one new string and that nothing
// else stays alive, and gives back the text.
std::string nueva(const std::function<char *()> &f) {
  const prueba::Vivos antes = prueba::vivos();
  char *r = f();
  EXPECT_NE(r, nullptr);
  EXPECT_EQ(quibstr_num_cadenas_vivas(), antes.cadenas + 1);
  std::string texto = toma(r);
  EXPECT_EQ(prueba::vivos(), antes) << prueba::describe(prueba::vivos());
  return texto;
}

// What a writer writes, checking that it leaves nothing alive.
std::string escrito(const std::function<void(ctxt_escritor *)> &w) {
  const prueba::Vivos antes = prueba::vivos();
  std::string r = escribe_en_memoria(w);
  EXPECT_EQ(prueba::vivos(), antes) << prueba::describe(prueba::vivos());
  return r;
}

}  // namespace

TEST(Proyecto, NombreDelDirectorioQueContieneElFichero) {
  const struct {
    const char *ruta, *proyecto;
  } casos[] = {
      {"c:\\obras\\planos\\x.c", "planos"},
      {"c:\\obras\\planos\\sub\\x.c", "sub"},
      {"planos\\x.c", "planos"},
      {"\\\\servidor\\obras\\planos\\x.c", "planos"},
      {"c:\\obras\\Planos Viejos\\x.c", "Planos Viejos"},
      {"x.c", ""},
  };
  prueba::CapturaInformes informes;
  for (const auto &c : casos) {
    EXPECT_EQ(nueva([&] { return utilgen_proyecto_de_path(c.ruta); }), c.proyecto) << c.ruta;
  }
  EXPECT_EQ(informes.cuantos(), 0u);
}

// Only a backslash is stripped: a directory part that ends in "/" goes to
// the last-component sibling as it is.
TEST(Proyecto, LaBarraNormalFinalNoSeQuita) {
  for (const char *ruta : {"c:/obras/planos/x.c", "c:\\obras\\planos/x.c"}) {
    const std::string directorio = toma(cdir_ruta_acceso_directorio_fichero(ruta));
    ASSERT_EQ(directorio.back(), '/') << ruta;
    const std::string sin_quitar =
        toma(cdir_nombre_de_fichero_suprimiendo_path(directorio.c_str()));
    const std::string proyecto = nueva([&] { return utilgen_proyecto_de_path(ruta); });
    EXPECT_EQ(proyecto, sin_quitar) << ruta;
    EXPECT_NE(proyecto, "planos") << ruta;
  }
}

TEST(MacroCompilacion, EnMayusculasSeaCualSeaElProyecto) {
  const struct {
    const char *proyecto, *macro;
  } casos[] = {
      {"planos", "COMPILACION_EN_PLANOS"},
      {"PLANOS", "COMPILACION_EN_PLANOS"},
      {"PlAnOs", "COMPILACION_EN_PLANOS"},
      {"mi_obra2", "COMPILACION_EN_MI_OBRA2"},
  };
  for (const auto &c : casos) {
    const std::string macro =
        nueva([&] { return utilgen_nombre_macro_compilacion_proyecto(c.proyecto); });
    EXPECT_EQ(macro, c.macro);
    EXPECT_EQ(macro.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << macro;
  }
}

TEST(IdFicheroMensajes, NombreBaseEnMayusculasYSufijo) {
  const struct {
    const char *ruta, *id;
  } casos[] = {
      {"c:\\msg\\errores.txt", "ERRORES_TXT"},
      {"c:\\msg\\ERRORES.TXT", "ERRORES_TXT"},
      {"errores", "ERRORES_TXT"},
      {"obra/Avisos de red.msg", "AVISOS DE RED_TXT"},
  };
  for (const auto &c : casos) {
    EXPECT_EQ(nueva([&] { return utilgen_id_fichero_mensajes(c.ruta); }), c.id) << c.ruta;
  }
}

// The macro of a generated path is the DLL macro of the path's project,
// and the project is built before anything is written.
TEST(MacroDll, DePathGeneradoEsLaDeSuProyecto) {
  for (const char *ruta :
       {"c:\\obras\\planos\\x.c", "planos\\sub\\y.h", "c:/obras/planos/x.c", "x.c"}) {
    const std::string proyecto = toma(utilgen_proyecto_de_path(ruta));
    const std::string esperado = escribe_en_memoria(
        [&](ctxt_escritor *h) { utilgen_escribe_macro_dll(h, proyecto.c_str()); });
    EXPECT_EQ(
        escrito([&](ctxt_escritor *h) { utilgen_escribe_macro_dll_de_path_generado(h, ruta); }),
        esperado)
        << ruta;
  }
  EXPECT_EQ(escrito([](ctxt_escritor *h) {
              utilgen_escribe_macro_dll_de_path_generado(h, "c:\\obras\\planos\\x.c");
            }),
            "DLL_PLANOS");
}

// Each writer writes what its primitive writes given the caller's
// arguments and the writers of its row; the inline-only writers leave
// the line open.
TEST(Escritores, CadaUnoLlamaASuPrimitiva) {
  using Escribe = std::function<void(ctxt_escritor *)>;
  const auto L = ctxt_escr_string;
  const auto I = ctxt_escr_string_sin_salto_de_linea;
  const struct {
    Escribe escritor, primitiva;
    const char *texto;
  } casos[] = {
      {[](ctxt_escritor *h) { utilgen_escribe_define_unsigned_long(h, "N_MAX", 4294967295u); },
       [&](ctxt_escritor *h) {
         utilagco_escribe_define_unsigned_long(h, "N_MAX", 4294967295u, L, I);
       },
       "#define N_MAX 4294967295UL\n"},
      {[](ctxt_escritor *h) { utilgen_escribe_define_macro_mayusculas(h, "usa_red"); },
       [&](ctxt_escritor *h) { utilagco_escribe_define_macro_mayusculas(h, "usa_red", L, I); },
       "#define USA_RED\n"},
      {[](ctxt_escritor *h) { utilgen_escribe_uso_macro_recurso_mayusculas(h, "icono"); },
       [&](ctxt_escritor *h) { utilagco_escribe_uso_macro_recurso_mayusculas(h, "icono", L); },
       "RECURSO(ICONO)\n"},
      {[](ctxt_escritor *h) { utilgen_escribe_msglocal_original(h, 7); },
       [&](ctxt_escritor *h) { utilagco_escribe_msglocal_original(h, 7, I); },
       "MSGLOCAL_ORIGINAL(7U)"},
      {[](ctxt_escritor *h) { utilgen_escribe_msg_original(h, 3, 4294967295u); },
       [&](ctxt_escritor *h) { utilagco_escribe_msg_original(h, 3, 4294967295u, I); },
       "MSG_ORIGINAL(3U, 4294967295U)"},
  };
  prueba::CapturaInformes informes;
  for (const auto &c : casos) {
    const std::string a = escrito(c.escritor);
    EXPECT_EQ(a, escribe_en_memoria(c.primitiva));
    EXPECT_EQ(a, c.texto);
  }
  EXPECT_EQ(informes.cuantos(), 0u);
}

// Null paths, names and writers are reported by the siblings; nothing
// crashes and nothing stays alive.
TEST(Nombres, EntradaNulaSeInformaSinResiduos) {
  const struct {
    const char *que;
    std::function<char *()> construye;
  } constructores[] = {
      {"proyecto", [] { return utilgen_proyecto_de_path(nullptr); }},
      {"macro", [] { return utilgen_nombre_macro_compilacion_proyecto(nullptr); }},
      {"id", [] { return utilgen_id_fichero_mensajes(nullptr); }},
  };
  for (const auto &c : constructores) {
    prueba::CapturaInformes informes;
    const prueba::Vivos antes = prueba::vivos();
    char *r = c.construye();
    quibstr_destruye_opcional(&r);
    EXPECT_EQ(prueba::vivos(), antes) << c.que;
    EXPECT_GE(informes.cuantos(), 1u) << c.que;
  }

  // With a writer (a memory one) and null texts, then without a writer.
  auto con_escritor = [](std::function<void(ctxt_escritor *)> w) {
    return [w] { escribe_en_memoria(w); };
  };
  const struct {
    const char *que;
    std::function<void()> escribe;
  } escritores[] = {
      {"ruta nula", con_escritor([](ctxt_escritor *h) {
         utilgen_escribe_macro_dll_de_path_generado(h, nullptr);
       })},
      {"nombre nulo",
       con_escritor([](ctxt_escritor *h) { utilgen_escribe_define_unsigned_long(h, nullptr, 1); })},
      {"macro nula",
       con_escritor([](ctxt_escritor *h) { utilgen_escribe_define_macro_mayusculas(h, nullptr); })},
      {"recurso nulo", con_escritor([](ctxt_escritor *h) {
         utilgen_escribe_uso_macro_recurso_mayusculas(h, nullptr);
       })},
      {"macro dll", [] { utilgen_escribe_macro_dll_de_path_generado(nullptr, "c:\\a\\b\\x.c"); }},
      {"define", [] { utilgen_escribe_define_unsigned_long(nullptr, "N", 1); }},
      {"macro", [] { utilgen_escribe_define_macro_mayusculas(nullptr, "m"); }},
      {"recurso", [] { utilgen_escribe_uso_macro_recurso_mayusculas(nullptr, "r"); }},
      {"msglocal", [] { utilgen_escribe_msglocal_original(nullptr, 1); }},
      {"msg", [] { utilgen_escribe_msg_original(nullptr, 1, 2); }},
  };
  for (const auto &c : escritores) {
    prueba::CapturaInformes informes;
    const prueba::Vivos antes = prueba::vivos();
    c.escribe();
    EXPECT_EQ(prueba::vivos(), antes) << c.que;
    EXPECT_GE(informes.cuantos(), 1u) << c.que;
  }
}
