// Include lists: the builders, the order in which the list writers write
// (same-base entries first, the chosen extension at the top, each name
// once), the caller's list left as it was, no temporary left alive, null
// input reported without a crash, and a written include block that a C
// compiler accepts in the right order.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "quibstr.h"
#include "soporte.h"
#include "tablix.h"
#include "verbix.h"
#include "zundra.h"

using prueba::escribe_en_memoria;

namespace {

using Nombres = std::vector<std::string>;

ArrCADENA *crea_lista(const Nombres &nombres) {
  ArrCADENA *l = arr_CreaCADENA(0);
  for (const std::string &n : nombres) arr_AppendCADENA(l, n.c_str());
  return l;
}

Nombres elementos(const ArrCADENA *l) {
  Nombres r;
  for (uint32_t i = 0; i < arr_NumElemsCADENA(l); ++i) r.push_back(arr_GetCADENA(l, i));
  return r;
}

// What the include primitive writes for these names, in this order.
std::string includes_de(const Nombres &nombres) {
  return escribe_en_memoria([&](ctxt_escritor *h) {
    for (const std::string &n : nombres) utilagco_escribe_include(h, n.c_str(), ctxt_escr_string);
  });
}

// Writes entradas with utilgen_escribe_includes (no extension) or
// utilgen_escribe_includes2, checking that the caller's list is unchanged
// and that nothing the write made stays alive.
std::string escribe(const Nombres &entradas, const char *base,
                    const std::optional<std::string> &extension) {
  ArrCADENA *l = crea_lista(entradas);
  const prueba::Vivos antes = prueba::vivos();
  std::string r = escribe_en_memoria([&](ctxt_escritor *h) {
    if (extension) {
      utilgen_escribe_includes2(l, base, extension->c_str(), h);
    } else {
      utilgen_escribe_includes(l, base, h);
    }
  });
  EXPECT_EQ(prueba::vivos(), antes) << prueba::describe(prueba::vivos());
  EXPECT_EQ(elementos(l), entradas);
  arr_DestruyeCADENA(&l);
  return r;
}

}  // namespace

TEST(CreaIncludes, ListasNuevasDeCopias) {
  const prueba::Vivos antes = prueba::vivos();
  std::string nombre = "a.h";
  ArrCADENA *uno = utilgen_crea_includes_1(nombre.c_str());
  ArrCADENA *dos = utilgen_crea_includes_2("b.h", nombre.c_str());
  nombre[0] = 'x';  // the lists hold copies
  EXPECT_EQ(elementos(uno), (Nombres{"a.h"}));
  EXPECT_EQ(elementos(dos), (Nombres{"b.h", "a.h"}));
  EXPECT_EQ(arr_num_listas_vivas(), antes.listas + 2);

  utilgen_anyade_include(uno, "m", "h");
  utilgen_anyade_include(uno, "dir\\m", "i");
  utilgen_anyade_include(uno, "m", ".h");
  EXPECT_EQ(elementos(uno), (Nombres{"a.h", "m.h", "dir\\m.i", "m.h"}));

  arr_DestruyeCADENA(&uno);
  arr_DestruyeCADENA(&dos);
  EXPECT_EQ(prueba::vivos(), antes) << prueba::describe(prueba::vivos());
}

TEST(EscribeIncludes, OrdenDeEscritura) {
  const std::optional<std::string> sin;
  const struct {
    const char *que;
    Nombres entradas;
    const char *base;
    std::optional<std::string> extension;
    Nombres esperado;
  } casos[] = {
      {"lista vacia", {}, "m", sin, {}},
      {"lista vacia con extension", {}, "m", "h", {}},
      {"variantes de caja vecinas: la primera en orden",
       {"b.h", "a.h", "A.h"},
       "zz",
       sin,
       {"A.h", "b.h"}},
      {"tres variantes vecinas", {"a.h", "A.h", "A.H"}, "zz", sin, {"A.H"}},
      {"duplicados exactos", {"b.h", "b.h", "a.h", "b.h"}, "zz", sin, {"a.h", "b.h"}},
      {"la entrada vacia no se escribe", {"", "b.h", ""}, "", sin, {"b.h"}},
      {"la entrada vacia, con extension", {"b.h", ""}, "", "", {"b.h"}},
      {"m con la extension de m.h",
       {"z.h", "m.i", "a.h", "m.h"},
       "m",
       "h",
       {"m.h", "m.i", "a.h", "z.h"}},
      {"a con la extension de a.h", {"a.h", "a.c", "a.i"}, "a", "h", {"a.h", "a.i", "a.c"}},
      {"sin extension: misma base primero, ordenadas",
       {"z.h", "m.i", "a.h", "m.c"},
       "m",
       sin,
       {"m.c", "m.i", "a.h", "z.h"}},
      {"sin extension, m.h", {"z.h", "m.i", "a.h", "m.h"}, "m", sin, {"m.h", "m.i", "a.h", "z.h"}},
      {"la ultima con la extension va arriba",
       {"x\\m.h", "y\\m.h", "m.c", "b.h"},
       "m",
       "h",
       {"y\\m.h", "x\\m.h", "m.c", "b.h"}},
      {"base y extension sin mirar la caja",
       {"b.h", "M.I", "m.H"},
       "m",
       "h",
       {"m.H", "M.I", "b.h"}},
      {"la base entera, no un prefijo", {"m.h", "mm.h", "a.h"}, "mm", sin, {"mm.h", "a.h", "m.h"}},
      // The chosen extension is compared as text, in the form quibdir's
      // cdir_extension_fichero gives ("h"): ".h" matches no entry.
      {"extension con punto", {"a.h", "a.c"}, "a", ".h", {"a.c", "a.h"}},
  };
  prueba::CapturaInformes informes;
  for (const auto &c : casos) {
    EXPECT_EQ(escribe(c.entradas, c.base, c.extension), includes_de(c.esperado)) << c.que;
  }
  EXPECT_EQ(informes.cuantos(), 0u);
}

// Null lists, names and writers are reported by the siblings; nothing
// crashes and nothing stays alive.
TEST(EscribeIncludes, EntradaNulaSeInformaSinResiduos) {
  ArrCADENA *l = crea_lista({"m.h", "b.h"});
  const struct {
    const char *que;
    std::function<void()> llama;
  } casos[] = {
      {"crea_1 nulo",
       [] {
         ArrCADENA *r = utilgen_crea_includes_1(nullptr);
         EXPECT_EQ(arr_NumElemsCADENA(r), 0u);
         arr_DestruyeCADENA(&r);
       }},
      {"crea_2 nulo",
       [] {
         ArrCADENA *r = utilgen_crea_includes_2(nullptr, "b.h");
         EXPECT_EQ(elementos(r), (Nombres{"b.h"}));
         arr_DestruyeCADENA(&r);
       }},
      {"anyade a lista nula", [] { utilgen_anyade_include(nullptr, "m", "h"); }},
      {"escribe lista nula",
       [] {
         EXPECT_EQ(escribe_en_memoria(
                       [](ctxt_escritor *h) { utilgen_escribe_includes(nullptr, "m", h); }),
                   "");
       }},
      {"escribe2 lista nula",
       [] {
         EXPECT_EQ(escribe_en_memoria(
                       [](ctxt_escritor *h) { utilgen_escribe_includes2(nullptr, "m", "h", h); }),
                   "");
       }},
      {"base nula",
       [l] {
         escribe_en_memoria([l](ctxt_escritor *h) { utilgen_escribe_includes(l, nullptr, h); });
       }},
      {"extension nula",
       [l] {
         escribe_en_memoria(
             [l](ctxt_escritor *h) { utilgen_escribe_includes2(l, "m", nullptr, h); });
       }},
      {"sin escritor", [l] { utilgen_escribe_includes(l, "m", nullptr); }},
      {"sin escritor, con extension", [l] { utilgen_escribe_includes2(l, "m", "h", nullptr); }},
  };
  for (const auto &c : casos) {
    prueba::CapturaInformes informes;
    const prueba::Vivos antes = prueba::vivos();
    c.llama();
    EXPECT_EQ(prueba::vivos(), antes) << c.que << ": " << prueba::describe(prueba::vivos());
    EXPECT_GE(informes.cuantos(), 1u) << c.que;
  }
  EXPECT_EQ(elementos(l), (Nombres{"m.h", "b.h"}));
  arr_DestruyeCADENA(&l);
}

// A generated C file whose include block the list writer writes: each
// header checks that the one before it in the expected order was already
// included, so the file compiles only in that order, and the program
// checks that every header was seen.
TEST(EscribeIncludes, BloqueQueCompila) {
  const std::string dir = prueba::carpeta_generada("includes");
  std::filesystem::create_directories(dir + "/sub");
  prueba::escribe_fichero(dir + "/m.h", "#ifndef M_H\n#define M_H 1\n#endif\n");
  prueba::escribe_fichero(dir + "/m.i",
                          "#ifndef M_H\n#error m.h goes first\n#endif\n#define M_I 1\n");
  prueba::escribe_fichero(dir + "/a.h",
                          "#ifndef M_I\n#error m.i goes before a.h\n#endif\n#define A_H 1\n");
  prueba::escribe_fichero(dir + "/sub/s.h",
                          "#ifndef A_H\n#error a.h goes before s.h\n#endif\n#define S_H 1\n");
  prueba::escribe_fichero(dir + "/z.h",
                          "#ifndef S_H\n#error s.h goes before z.h\n#endif\n#define Z_H 1\n");

  ArrCADENA *l = crea_lista({"z.h", "m.i", "sub\\s.h", "a.h", "m.h"});
  utilgen_anyade_include(l, "m", "h");  // a duplicate
  const std::string fuente = dir + "/bloque_includes.c";
  ctxt_escritor *h = ctxt_crea_en_fichero(fuente.c_str(), FALSO);
  ASSERT_NE(h, nullptr);
  ctxt_escr_string("/* include block written by utilgen_escribe_includes2 */", h);
  utilgen_escribe_includes2(l, "m", "h", h);
  ctxt_escr_string("int main(void) { return M_H + M_I + A_H + S_H + Z_H == 5 ? 0 : 1; }", h);
  EXPECT_EQ(ctxt_cierra(&h), CIERTO);
  arr_DestruyeCADENA(&l);

  EXPECT_EQ(prueba::lee_fichero(fuente),
            "/* include block written by utilgen_escribe_includes2 */\n" +
                includes_de({"m.h", "m.i", "a.h", "sub\\s.h", "z.h"}) +
                "int main(void) { return M_H + M_I + A_H + S_H + Z_H == 5 ? 0 : 1; }\n");
}
