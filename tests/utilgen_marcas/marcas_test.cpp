// Marker texts and the directive writers: the markers are stable
// constants, each writer writes its exact lines for given arguments, and
// the wide twins write what their narrow sisters write.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "anchox.h"
#include "fundix2.h"
#include "quibstr.h"
#include "soporte.h"
#include "zundra.h"

using prueba::escribe_en_memoria;
using prueba::u16;
using prueba::wc;

#ifdef CUENTA_UNIDAD_RED
// Counts the calls that zundra makes for the network unit name.
static int llamadas_unidad_red = 0;
// Default visibility lets zundra's calls bind to this definition. The argument is ignored, and the
// distinctive name returned can be looked for in the written text.
extern "C" __attribute__((visibility("default"))) const char *subred_nombre_unidad(int32_t) {
  ++llamadas_unidad_red;
  return "unidad_de_prueba";
}
#endif

TEST(Marcas, SonConstantesEstables) {
  EXPECT_STREQ(utilgen_texto_implementar_tarsemo(), "Implementar!!!!");
  EXPECT_STREQ(utilgen_marca_texto_exportable(), "Exportable:");
  EXPECT_EQ(prueba::de_wc(utilgen_texto_implementar_tarsemo_u()), u16("Implementar!!!!"));
  EXPECT_EQ(prueba::de_wc(utilgen_marca_texto_exportable_u()), u16("Exportable:"));
  // On char pointers EXPECT_EQ compares addresses, not characters, so these lines require two
  // calls to return the same storage.
  EXPECT_EQ(utilgen_texto_implementar_tarsemo(), utilgen_texto_implementar_tarsemo());
  EXPECT_EQ(utilgen_texto_implementar_tarsemo_u(), utilgen_texto_implementar_tarsemo_u());
  EXPECT_EQ(utilgen_marca_texto_exportable(), utilgen_marca_texto_exportable());
  EXPECT_EQ(utilgen_marca_texto_exportable_u(), utilgen_marca_texto_exportable_u());
}

// Each rejected text is one small step from the marker: another case, a space at either end, or
// one exclamation mark fewer or more. Together they rule out comparisons that ignore case, trim,
// or look only at a prefix. The wide function must agree on every one.
TEST(Marcas, ComparacionExacta) {
  const struct {
    const char *texto;
    qb_logico esperado;
  } casos[] = {
      {"Implementar!!!!", 1},  {"implementar!!!!", 0},
      {"IMPLEMENTAR!!!!", 0},  {" Implementar!!!!", 0},
      {"Implementar!!!! ", 0}, {"Implementar!!!", 0},
      {"Implementar!!!!!", 0}, {"", 0},
  };
  for (const auto &c : casos) {
    EXPECT_EQ(utilgen_es_texto_implementar_tarsemo(c.texto), c.esperado) << c.texto;
    std::u16string w = u16(c.texto);
    EXPECT_EQ(utilgen_es_texto_implementar_tarsemo_u(wc(w)), c.esperado) << c.texto;
  }
}

// Each writer's exact text for given arguments: the primitive's wording
// with the arguments in their places and order, the network unit name
// asked for, and the line or inline writer it was given (an inline text
// stays on an open line).
TEST(Directivas, CadaEscritorEscribeSusLineas) {
  // Asks the same function that the writers' text depends on, so the expected strings hold
  // whichever definition the program is linked with.
  const char *nombre_unidad = subred_nombre_unidad(0);
  // A null name is expected as a dash, the same mark that the cases below expect for a missing
  // file name.
  const std::string unidad = nombre_unidad != nullptr ? nombre_unidad : "-";
  auto pragma_usuario = [](const std::string &texto) {
    return "#if defined(_MSC_VER)\n#pragma comment(user, \"" + texto + "\")\n#endif\n";
  };
  // The separator line is 76 asterisks between two slashes, with a blank line on each side. The
  // two line access cases swap 3 and 9, so a writer that sorted or exchanged its numbers would
  // fail one of them. The DLL macro is the inline case: its name is put in capitals after the
  // prefix and no line break follows.
  const struct {
    const char *que;
    std::function<void(ctxt_escritor *)> escribe;
    std::string esperado;
  } casos[] = {
      {"separacion", [](ctxt_escritor *h) { utilgen_escribe_separacion_funciones(h); },
       "\n/" + std::string(76, '*') + "/\n\n"},
      {"include", [](ctxt_escritor *h) { utilgen_escribe_include(h, "dir\\a.h"); },
       "#include \"dir/a.h\"\n"},
      {"include con extension",
       [](ctxt_escritor *h) { utilgen_escribe_include_con_ext(h, "a", "h"); },
       "#include \"a.h\"\n"},
      {"version", [](ctxt_escritor *h) { utilgen_escribe_pragma_version(h, "2.1"); },
       pragma_usuario("version 2.1")},
      {"acceso", [](ctxt_escritor *h) { utilgen_escribe_pragma_acceso_fichero(h, "f.dat", 7); },
       pragma_usuario("acceso_fichero " + unidad + " f.dat 7")},
      {"acceso sin fichero",
       [](ctxt_escritor *h) { utilgen_escribe_pragma_acceso_fichero(h, nullptr, 7); },
       pragma_usuario("acceso_fichero " + unidad + " - 7")},
      {"acceso a linea",
       [](ctxt_escritor *h) { utilgen_escribe_pragma_acceso_linea_fichero(h, "f", 3, 9); },
       pragma_usuario("acceso_linea_fichero " + unidad + " f 3 9")},
      {"acceso a linea sin fichero",
       [](ctxt_escritor *h) { utilgen_escribe_pragma_acceso_linea_fichero(h, nullptr, 9, 3); },
       pragma_usuario("acceso_linea_fichero " + unidad + " - 9 3")},
      {"mensaje", [](ctxt_escritor *h) { utilgen_escribe_pragma_message(h, "hola \"x\""); },
       "#pragma message(\"hola \\\"x\\\"\")\n"},
      {"error", [](ctxt_escritor *h) { utilgen_escribe_error(h, "no"); }, "#error \"no\"\n"},
      {"macro de DLL", [](ctxt_escritor *h) { utilgen_escribe_macro_dll(h, "planos"); },
       "DLL_PLANOS"},
  };
  for (const auto &c : casos) {
    // A new capture for each case, so that a report is charged to the writer that made it.
    prueba::CapturaInformes informes;
    EXPECT_EQ(escribe_en_memoria(c.escribe), c.esperado) << c.que;
    EXPECT_EQ(informes.cuantos(), 0u) << c.que;
  }
}

// A wide twin writes what its narrow sister writes for the narrow form of
// the same text, and leaves no converted text alive.
TEST(Directivas, GemelosAnchosEscribenLoMismo) {
  // An empty text, a plain one, one whose quotes and backslash need escaping, and one with a
  // character outside ASCII, where the conversion matters.
  const std::string textos[] = {"", "1.0", "mensaje con \"comillas\" y \\", "caf\xc3\xa9"};
  for (const std::string &t : textos) {
    std::u16string w = u16(t);
    // The narrow text comes from the library's own conversion and not from t, because the bytes of
    // t need not be the platform's narrow form.
    char *estrecho_c = unicode_a_salida_ANSI_tratando_error(wc(w));
    std::string estrecho = prueba::toma(estrecho_c);
    // Taken after toma has received the converted text, so that this test's own conversion does
    // not count against the writers.
    prueba::Vivos antes = prueba::vivos();
    // Covers the pairs that take just a writer and a text. The access writers also take numbers,
    // so they are compared one by one further down.
    auto par = [&](void (*ancho)(ctxt_escritor *, const qb_wchar *),
                   void (*narrow)(ctxt_escritor *, const char *)) {
      std::string a = escribe_en_memoria([&](ctxt_escritor *h) { ancho(h, wc(w)); });
      std::string b = escribe_en_memoria([&](ctxt_escritor *h) { narrow(h, estrecho.c_str()); });
      EXPECT_EQ(a, b) << t;
    };
    par(utilgen_escribe_pragma_version_u, utilgen_escribe_pragma_version);
    par(utilgen_escribe_pragma_message_u, utilgen_escribe_pragma_message);
    par(utilgen_escribe_error_u, utilgen_escribe_error);
    std::string a = escribe_en_memoria(
        [&](ctxt_escritor *h) { utilgen_escribe_pragma_acceso_fichero_u(h, wc(w), 5); });
    std::string b = escribe_en_memoria(
        [&](ctxt_escritor *h) { utilgen_escribe_pragma_acceso_fichero(h, estrecho.c_str(), 5); });
    EXPECT_EQ(a, b);
    // The two numbers differ, so a wide twin that passed them on in the wrong order would write
    // another text.
    a = escribe_en_memoria(
        [&](ctxt_escritor *h) { utilgen_escribe_pragma_acceso_linea_fichero_u(h, wc(w), 5, 6); });
    b = escribe_en_memoria([&](ctxt_escritor *h) {
      utilgen_escribe_pragma_acceso_linea_fichero(h, estrecho.c_str(), 5, 6);
    });
    EXPECT_EQ(a, b);
    EXPECT_EQ(prueba::vivos(), antes) << prueba::describe(prueba::vivos());
  }
}

// The twins must hand a null name on without trying to convert it. The result has to match the
// narrow sister's, and one capture spans all four calls to show that none of them reports the
// null.
TEST(Directivas, NombreNuloEnLosGemelosDeAccesoPasaComoNulo) {
  prueba::CapturaInformes informes;
  std::string a = escribe_en_memoria(
      [](ctxt_escritor *h) { utilgen_escribe_pragma_acceso_fichero_u(h, nullptr, 1); });
  std::string b = escribe_en_memoria(
      [](ctxt_escritor *h) { utilgen_escribe_pragma_acceso_fichero(h, nullptr, 1); });
  EXPECT_EQ(a, b);
  a = escribe_en_memoria(
      [](ctxt_escritor *h) { utilgen_escribe_pragma_acceso_linea_fichero_u(h, nullptr, 1, 2); });
  b = escribe_en_memoria(
      [](ctxt_escritor *h) { utilgen_escribe_pragma_acceso_linea_fichero(h, nullptr, 1, 2); });
  EXPECT_EQ(a, b);
  EXPECT_EQ(informes.cuantos(), 0u);
}

#ifdef CUENTA_UNIDAD_RED
// The name is asked for once whether or not there is a file name, so neither path may skip the
// call or repeat it.
TEST(Directivas, LaUnidadDeRedSePideUnaVezPorLlamada) {
  for (const char *fichero : {"f.dat", static_cast<const char *>(nullptr)}) {
    llamadas_unidad_red = 0;
    std::string a = escribe_en_memoria(
        [&](ctxt_escritor *h) { utilgen_escribe_pragma_acceso_fichero(h, fichero, 1); });
    EXPECT_EQ(llamadas_unidad_red, 1);
    // Finding the replacement's name in the text shows that the counted call is the one whose
    // result was written.
    EXPECT_NE(a.find("unidad_de_prueba"), std::string::npos) << a;
    // Set back to zero because the first writer has already left it at 1. The text of the second
    // is discarded, as only the count matters here.
    llamadas_unidad_red = 0;
    escribe_en_memoria(
        [&](ctxt_escritor *h) { utilgen_escribe_pragma_acceso_linea_fichero(h, fichero, 1, 2); });
    EXPECT_EQ(llamadas_unidad_red, 1);
  }
}
#endif
