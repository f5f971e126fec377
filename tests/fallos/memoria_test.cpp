// memoria_test.cpp - memory that runs out inside the entries of the
// siblings that allocate: the n-th allocation of the call fails, for every
// n in turn, and the entry must report it once and give its failure value,
// change nothing it was given (an old file, a list), leave no temporary,
// and free what it made; the call that meets no fault must succeed.  The
// test program replaces operator new, which the Linux libraries share with
// it, and, outside the sanitizer builds (whose allocator must see every
// block), malloc, calloc and realloc; a Windows DLL has its own C++
// runtime, so there the test is skipped.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "ambix.h"
#include "anchox.h"
#include "falla_memoria.h"
#include "fundix2.h"
#include "qbassert.h"
#include "quibdir.h"
#include "quibio.h"
#include "quibstr.h"
#include "quibtxt.h"
#include "soporte.h"
#include "tablix.h"
#include "wideox.h"

using namespace prueba;

namespace {

using namespace prueba::memoria;

// An entry under test: its call with the fault armed, and the check of
// what it gave (fallo: the fault was met and reported).
struct Caso {
  const char *que;
  const char *ubicaciones;                    // that may report the fault, space-separated
  std::function<void()> prepara;              // before each attempt, no fault armed
  std::function<void()> llama;                // with the fault armed
  std::function<void(bool fallo)> comprueba;  // after the attempt
};

// Whether ubicacion is one of the space-separated names in lista.
bool una_de(const std::string &lista, const std::string &ubicacion) {
  return (" " + lista + " ").find(" " + ubicacion + " ") != std::string::npos;
}

// Runs each case with its n-th allocation failing, for every n until the
// call meets no fault.
void recorre(const std::vector<Caso> &casos, bool con_malloc) {
  for (const Caso &c : casos) {
    bool termino = false;
    long fallados = 0;
    for (long n = 1; n <= 64 && !termino; ++n) {
      SCOPED_TRACE(std::string(c.que) + ", allocation " + std::to_string(n));
      Vivos antes = vivos();
      c.prepara();
      if (::testing::Test::HasFatalFailure()) return;
      const bool alcanzado = con_fallo_en(n, con_malloc, c.llama);
      // An entry may get over a fault (a smaller block asked for instead):
      // then it reports nothing and must have done the whole work.
      const bool fallo = alcanzado && num_informes > 0;
      c.comprueba(fallo);
      EXPECT_EQ(describe(antes), describe(vivos()));
      termino = !alcanzado;
      if (!fallo) continue;
      ++fallados;
      // The fault is reported once, where it was met; a closing at the end
      // may report the unread bytes before it.
      EXPECT_GE(2, num_informes.load());
      if (num_informes == 1) {
        EXPECT_NE(nullptr, std::strstr(primer_informe, "memoria")) << primer_informe;
        EXPECT_TRUE(una_de(c.ubicaciones, primera_ubicacion)) << primera_ubicacion;
      }
    }
    EXPECT_LE(1, fallados) << c.que << ": no fault was reported";
    EXPECT_TRUE(termino) << c.que << ": still failing after 64 allocations";
  }
}

std::string carpeta() {
  return carpeta_generada("memoria_agotada");
}

// The test's folder, emptied of what earlier runs left.
std::string carpeta_vacia() {
  std::filesystem::remove_all(carpeta());
  return carpeta();
}

// The temporaries left in the test's folder.
int temporales() {
  int n = 0;
  for (const auto &e : std::filesystem::directory_iterator(carpeta())) {
    if (e.path().filename().string().rfind(".", 0) == 0) ++n;
  }
  return n;
}

// Sets the environment variable nombre to valor.
#if defined(_WIN32)
void pon_entorno(const char *nombre, const char *valor) {
  _putenv_s(nombre, valor);
}
#else
void pon_entorno(const char *nombre, const char *valor) {
  setenv(nombre, valor, 1);
}
#endif

// A new list of copies of elementos, and the elements of a list.
ArrCADENA *lista_de(const std::vector<std::string> &elementos) {
  ArrCADENA *lista = arr_CreaCADENA(0);
  for (const std::string &e : elementos) arr_AppendCADENA(lista, e.c_str());
  return lista;
}

std::vector<std::string> elementos(const ArrCADENA *lista) {
  std::vector<std::string> r;
  for (uint32_t i = 0; i < arr_NumElemsCADENA(lista); ++i) r.emplace_back(arr_GetCADENA(lista, i));
  return r;
}

}  // namespace

TEST(MemoriaAgotada, CadaEntradaLoInformaYDevuelveSuFallo) {
#if defined(_WIN32)
  GTEST_SKIP() << "each DLL has its own C++ runtime: its allocations cannot be failed from here";
#endif
  const std::string dir = carpeta_vacia();
  const std::string destino = dir + "/destino.txt";
  const std::string largo = dir + "/un_nombre_mas_largo_que_el_de_una_cadena_corta.ext";
  char *compuesto = nullptr;
  const char *base = nullptr;
  ctxt_escritor *escritor = nullptr;
  lc_fichero *f = nullptr;
  qb_logico cerrado = FALSO;
  int32_t fecha = 0;
  const std::u16string destino_u = u16(destino);

  const std::vector<Caso> casos = {
      {"cdir_makepath", "quibdir", [] {},
       [&] { compuesto = cdir_makepath("c", "una carpeta de nombre largo", "fichero", "ext"); },
       [&](bool fallo) {
         if (fallo) {
           EXPECT_EQ(nullptr, compuesto);
         } else {
           EXPECT_EQ("c:una carpeta de nombre largo\\fichero.ext", toma(compuesto));
         }
       }},
      {"nomsfich_nombre_base_fichero", "quibdir", [] {},
       [&] { base = nomsfich_nombre_base_fichero(largo.c_str()); },
       [&](bool fallo) {
         EXPECT_STREQ(fallo ? "" : "un_nombre_mas_largo_que_el_de_una_cadena_corta", base);
       }},
      {"ctxt_crea_en_fichero", "quibtxt", [] {},
       [&] { escritor = ctxt_crea_en_fichero(destino.c_str(), FALSO); },
       [&](bool fallo) {
         EXPECT_EQ(fallo, escritor == nullptr);
         if (escritor != nullptr) {
           ctxt_escr_string("hola", escritor);
           EXPECT_EQ(CIERTO, ctxt_cierra(&escritor));
         }
       }},
      {"lc_fclose de una escritura", "memoria_test",
       [&] {
         escribe_fichero(destino, "viejo\n");
         f = f_lc_fopen_u(wc(destino_u), wc(u"w+b"), "memoria_test", 1);
         ASSERT_NE(nullptr, f);
         ASSERT_EQ(CIERTO, lc_fwrite(f, "nuevo\n", 6));
       },
       [&] { cerrado = lc_fclose(f); },
       [&](bool fallo) {
         // A fault met after the rename (in the cleanup of the folder)
         // leaves the replacement standing.
         if (!fallo) {
           EXPECT_EQ(CIERTO, cerrado);
         }
         EXPECT_EQ(cerrado == CIERTO ? "nuevo\n" : "viejo\n", lee_fichero(destino));
         EXPECT_EQ(0, temporales());
       }},
      {"lc_fclose_al_final de una lectura sin acabar", "memoria_test",
       [&] {
         escribe_fichero(destino, "seis b");
         f = f_lc_fopen_u(wc(destino_u), wc(u"rb"), "memoria_test", 1);
         ASSERT_NE(nullptr, f);
       },
       [&] { cerrado = lc_fclose_al_final(f); }, [&](bool) { EXPECT_EQ(FALSO, cerrado); }},
      {"timefich_fecha_de_fichero", "quibdir", [&] { escribe_fichero(destino, "x"); },
       [&] { fecha = timefich_fecha_de_fichero(destino.c_str()); },
       [&](bool fallo) { EXPECT_EQ(fallo, fecha == 0); }},
  };
  recorre(casos, false);
}

// The lists, the report contexts, the text conversions and the network
// unit name, where most blocks come from malloc.
TEST(MemoriaAgotada, ListasContextosYConversionesLoInforman) {
#if !MEMORIA_FALLA_MALLOC
  GTEST_SKIP() << "malloc is not replaced here: a Windows DLL has its own runtime, and a "
                  "sanitizer's allocator must see every block";
#endif
  const std::string largo(600, 'x');  // past every small-text buffer
  const std::u16string largo_u = u16(largo);
  const std::string corto = "contexto estrecho";
  const std::u16string corto_u = u"contexto ancho";
  const std::string unidad_red = "una unidad de red de nombre largo";
  const std::vector<std::string> tres = {"c", "a", "b"};
  const std::vector<std::string> ordenados = {"a", "b", "c"};
  const std::vector<std::string> ocho = {"0", "1", "2", "3", "4", "5", "6", "7"};
  static const char *const kNiveles[17] = {"1",  "2",  "3",  "4",  "5",  "6",  "7",  "8", "9",
                                           "10", "11", "12", "13", "14", "15", "16", "17"};
  ArrCADENA *lista = nullptr;
  ArrCADENA *copia = nullptr;
  ArrPunto2D *puntos = nullptr;
  char *texto = nullptr;
  qb_wchar *ancho = nullptr;
  const char *nombre = nullptr;
  auto destruye = [&] {
    arr_DestruyeCADENA(&lista);
    arr_DestruyeCADENA(&copia);
  };

  const std::vector<Caso> casos = {
      {"arr_CreaCADENA", "tablix", [] {}, [&] { lista = arr_CreaCADENA(0); },
       [&](bool fallo) {
         // Without room for its reserva the list starts empty and grows.
         EXPECT_TRUE(fallo || lista != nullptr);
         if (lista != nullptr) {
           arr_AppendCADENA(lista, "a");
           EXPECT_EQ(std::vector<std::string>{"a"}, elementos(lista));
         }
         destruye();
       }},
      {"arr_InsertarCADENA en una lista llena", "tablix quibstr", [&] { lista = lista_de(ocho); },
       [&] { arr_InsertarCADENA(lista, 0, "un elemento nuevo de la lista"); },
       [&](bool fallo) {
         std::vector<std::string> esperados = ocho;
         if (!fallo) esperados.insert(esperados.begin(), "un elemento nuevo de la lista");
         EXPECT_EQ(esperados, elementos(lista));
         destruye();
       }},
      {"arr_CopiaCADENA", "tablix quibstr", [&] { lista = lista_de(tres); },
       [&] { copia = arr_CopiaCADENA(lista); },
       [&](bool fallo) {
         if (fallo) {
           EXPECT_EQ(nullptr, copia);
         } else {
           EXPECT_EQ(tres, elementos(copia));
         }
         destruye();
       }},
      {"arr_QSortCADENA", "tablix", [&] { lista = lista_de(tres); },
       [&] { arr_QSortCADENA(lista, cad_cadenas_compara); },
       [&](bool fallo) {
         EXPECT_EQ(fallo ? tres : ordenados, elementos(lista));
         destruye();
       }},
      {"arr_CreaPunto2D", "tablix", [] {}, [&] { puntos = arr_CreaPunto2D(0); },
       [&](bool fallo) {
         EXPECT_TRUE(fallo || puntos != nullptr);
         if (puntos != nullptr) {
           arr_AppendPunto2D(puntos, 1.5, -2);
           EXPECT_EQ(1u, arr_NumElemsPunto2D(puntos));
         }
         arr_DestruyePunto2D(&puntos);
       }},
      {"ambix_describe_contextos", "ambix quibstr",
       [&] {
         qbassert_dentroDeContexto(largo.c_str());
         contexto_dentroDeContexto_u(wc(largo_u));
       },
       [&] { texto = ambix_describe_contextos(); },
       [&](bool fallo) {
         EXPECT_EQ(fallo ? "(null)" : largo + " > " + largo, toma(texto));
         contexto_fueraDeContexto_u(wc(largo_u));
         qbassert_fueraDeContexto(largo.c_str());
       }},
      {"ambix_texto_contexto de un contexto ancho", "anchox quibstr",
       [&] { contexto_dentroDeContexto_u(wc(largo_u)); }, [&] { texto = ambix_texto_contexto(0); },
       [&](bool fallo) {
         EXPECT_EQ(fallo ? "(null)" : largo, toma(texto));
         contexto_fueraDeContexto_u(wc(largo_u));
       }},
      {"ambix_texto_contexto de un contexto estrecho", "quibstr",
       [&] { qbassert_dentroDeContexto(corto.c_str()); }, [&] { texto = ambix_texto_contexto(0); },
       [&](bool fallo) {
         EXPECT_EQ(fallo ? "(null)" : corto, toma(texto));
         qbassert_fueraDeContexto(corto.c_str());
       }},
      {"qbassert_dentroDeContexto en el nivel 17", "ambix",
       [&] {
         for (int i = 0; i < 16; ++i) qbassert_dentroDeContexto(kNiveles[i]);
       },
       [&] { qbassert_dentroDeContexto(kNiveles[16]); },
       [&](bool fallo) {
         EXPECT_EQ(fallo ? 16u : 17u, ambix_num_contextos());
         for (uint32_t i = ambix_num_contextos(); i-- > 0;) qbassert_fueraDeContexto(kNiveles[i]);
       }},
      {"unicode_a_salida_ANSI_tratando_error", "anchox quibstr", [] {},
       [&] { texto = unicode_a_salida_ANSI_tratando_error(wc(corto_u)); },
       [&](bool fallo) { EXPECT_EQ(fallo ? "(null)" : utf8(corto_u), toma(texto)); }},
      {"utunicode_ANSI_a_UNICODE", "wideox quibstr", [] {},
       [&] { ancho = utunicode_ANSI_a_UNICODE(largo.c_str()); },
       [&](bool fallo) {
         EXPECT_EQ(fallo ? u"" : largo_u, de_wc(ancho));
         widestr_nousar_destruye_opcional(&ancho, "memoria_test", __LINE__);
       }},
      {"utunicode_UTF8_a_UNICODE", "wideox quibstr", [] {},
       [&] { ancho = utunicode_UTF8_a_UNICODE(largo.c_str()); },
       [&](bool fallo) {
         EXPECT_EQ(fallo ? u"" : largo_u, de_wc(ancho));
         widestr_nousar_destruye_opcional(&ancho, "memoria_test", __LINE__);
       }},
      // The name is made by the first call that does not run out.
      {"subred_nombre_unidad", "fundix2",
       [&] { pon_entorno("FUNDIX2_UNIDAD_RED", unidad_red.c_str()); },
       [&] { nombre = subred_nombre_unidad(0); },
       [&](bool fallo) { EXPECT_STREQ(fallo ? "" : unidad_red.c_str(), nombre); }},
  };
  recorre(casos, true);
}
