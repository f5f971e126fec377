// The list writers under stand-ins for two tablix functions.  This
// program compiles the include unit itself, so its calls reach:
//  - a walk that can hand the per-entry writer a null address before the
//    real entries (tablix's walk never does), and records the location
//    and line it is given;
//  - a sort that records the comparison it is given and can order by
//    plain bytes, an order in which another entry can fall between two
//    names that differ only in letter case.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "quibstr.h"
#include "soporte.h"
#include "tablix.h"
#include "verbix.h"
#include "zundra.h"

namespace {

bool pasa_nulo = false;
bool orden_de_bytes = false;
int recorridos = 0;
std::string ubicacion_recorrido;
int linea_recorrido = 0;
arr_func_compara_cadenas comparacion_recibida = nullptr;

// Sets a stand-in's switch for one test.
struct Activa {
  bool &interruptor;
  explicit Activa(bool &i) : interruptor(i) { interruptor = true; }
  ~Activa() { interruptor = false; }
};

using Nombres = std::vector<std::string>;

Nombres elementos(const ArrCADENA *l) {
  Nombres r;
  for (uint32_t i = 0; i < arr_NumElemsCADENA(l); ++i) r.push_back(arr_GetCADENA(l, i));
  return r;
}

std::string includes_de(const Nombres &nombres) {
  return prueba::escribe_en_memoria([&](ctxt_escritor *h) {
    for (const std::string &n : nombres) utilagco_escribe_include(h, n.c_str(), ctxt_escr_string);
  });
}

std::string escribe(const Nombres &entradas, const char *base, const char *extension) {
  ArrCADENA *l = arr_CreaCADENA(0);
  for (const std::string &n : entradas) arr_AppendCADENA(l, n.c_str());
  const prueba::Vivos antes = prueba::vivos();
  std::string r = prueba::escribe_en_memoria([&](ctxt_escritor *h) {
    if (extension != nullptr) {
      utilgen_escribe_includes2(l, base, extension, h);
    } else {
      utilgen_escribe_includes(l, base, h);
    }
  });
  EXPECT_EQ(prueba::vivos(), antes) << prueba::describe(prueba::vivos());
  arr_DestruyeCADENA(&l);
  return r;
}

}  // namespace

extern "C" void nousar_RecorreCADENA(ArrCADENA *lista, arr_func_recorre_cadenas funcion,
                                     void *datos, const char *ubicacion, int linea) {
  ++recorridos;
  ubicacion_recorrido = ubicacion != nullptr ? ubicacion : "(null)";
  linea_recorrido = linea;
  if (pasa_nulo) funcion(nullptr, datos);
  for (uint32_t i = 0; i < arr_NumElemsCADENA(lista); ++i) {
    const char *elemento = arr_GetCADENA(lista, i);
    funcion(&elemento, datos);
  }
}

extern "C" void arr_QSortCADENA(ArrCADENA *lista, arr_func_compara_cadenas compara) {
  comparacion_recibida = compara;
  Nombres v = elementos(lista);
  std::stable_sort(v.begin(), v.end(), [&](const std::string &a, const std::string &b) {
    return orden_de_bytes ? a < b : compara(a.c_str(), b.c_str()) < 0;
  });
  while (arr_NumElemsCADENA(lista) > 0) arr_BorraCADENA(lista, 0);
  for (const std::string &n : v) arr_AppendCADENA(lista, n.c_str());
}

TEST(IncludesSustitutos, DireccionNulaSeInformaYNoSeLee) {
  Activa nulo(pasa_nulo);
  for (const char *extension : {static_cast<const char *>(nullptr), "h"}) {
    prueba::CapturaInformes informes;
    EXPECT_EQ(escribe({"b.h", "a.h"}, "zz", extension), includes_de({"a.h", "b.h"}));
    ASSERT_EQ(informes.cuantos(), 1u);
    EXPECT_EQ(informes.informes()[0].expresion, "(include) != NULL");
    EXPECT_EQ(informes.informes()[0].ubicacion, "utilgen (ZUNDRA.DLL)");
    EXPECT_GT(informes.informes()[0].linea, 0);
  }
}

TEST(IncludesSustitutos, OrdenaConCadCadenasComparaYRecorreConSuUbicacion) {
  for (const char *extension : {static_cast<const char *>(nullptr), "h"}) {
    const int antes = recorridos;
    comparacion_recibida = nullptr;
    linea_recorrido = 0;
    escribe({"m.h", "a.h"}, "m", extension);
    EXPECT_EQ(recorridos, antes + 1);
    EXPECT_EQ(comparacion_recibida, &cad_cadenas_compara);
    EXPECT_EQ(ubicacion_recorrido, "utilgen (ZUNDRA.DLL)");
    EXPECT_GT(linea_recorrido, 0);
  }
}

// Only neighbours are compared: with another entry sorted between them,
// two names that differ only in letter case are both written.
TEST(IncludesSustitutos, VariantesDeCajaSeparadasSeEscribenAmbas) {
  Activa bytes(orden_de_bytes);
  const struct {
    Nombres entradas;
    const char *base, *extension;
    Nombres esperado;
  } casos[] = {
      {{"a.h", "B.h", "A.h"}, "zz", nullptr, {"A.h", "B.h", "a.h"}},
      {{"a.h", "A.h", "b.h"}, "zz", nullptr, {"A.h", "b.h"}},
      // Both have the chosen extension: the later one in sort order goes
      // to the top.
      {{"m.h", "N.h", "M.h"}, "m", "h", {"m.h", "M.h", "N.h"}},
  };
  prueba::CapturaInformes informes;
  for (const auto &c : casos) {
    EXPECT_EQ(escribe(c.entradas, c.base, c.extension), includes_de(c.esperado));
  }
  EXPECT_EQ(informes.cuantos(), 0u);
}
