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

#include <algorithm>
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
#include "fundix.h"
#include "fundix2.h"
#include "qbassert.h"
#include "quibdir.h"
#include "quibio.h"
#include "quibstr.h"
#include "quibtxt.h"
#include "red_prueba.h"
#include "soporte.h"
#include "tablix.h"
#include "wideox.h"
#include "zundra.h"

using namespace prueba;

namespace {

using namespace prueba::memoria;

// An entry under test: its call with the fault armed, and the check of
// what it gave (fallo: the fault was met and reported).
struct Caso {
  std::string que;
  const char *ubicaciones;                    // that may report the fault, space-separated
  std::function<void()> prepara;              // before each attempt, no fault armed
  std::function<void()> llama;                // with the fault armed
  std::function<void(bool fallo)> comprueba;  // after the attempt
  // The entry tells memory run out by its result alone, unreported (as
  // quibio's memory files do): every fault met is one.
  bool por_resultado = false;
};

// Whether ubicacion is one of the space-separated names in lista.
// A location's blanks are written '_' in lista ("fistruct_(ZUNDRA.DLL)").
bool una_de(const std::string &lista, std::string ubicacion) {
  std::replace(ubicacion.begin(), ubicacion.end(), ' ', '_');
  return (" " + lista + " ").find(" " + ubicacion + " ") != std::string::npos;
}

// Runs each case with its n-th allocation failing, for every n until the
// call meets no fault.  With un_informe the fault must be reported once (twice when a closing
// at the end reports the unread bytes too), naming memory, at one of the
// case's locations; without, at least once.
void recorre(const std::vector<Caso> &casos, bool con_malloc, bool un_informe = true) {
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
      const bool fallo = alcanzado && (c.por_resultado || num_informes > 0);
      c.comprueba(fallo);
      EXPECT_EQ(describe(antes), describe(vivos()));
      termino = !alcanzado;
      if (!fallo) continue;
      ++fallados;
      if (c.por_resultado) {
        EXPECT_EQ(0, num_informes.load()) << primer_informe;
        continue;
      }
      if (!un_informe) continue;
      // The fault is reported once, where it was met; a closing at the end
      // may report the unread bytes before it.
      EXPECT_GE(2, num_informes.load()) << primer_informe;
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

// Whether a test can fail the libraries' allocations: not on Windows,
// where each DLL has its own C++ runtime.
#if defined(_WIN32)
constexpr bool kReservasAlcanzables = false;
#else
constexpr bool kReservasAlcanzables = true;
#endif
constexpr const char *kSinReservas =
    "each DLL has its own C++ runtime: its allocations cannot be failed from here";

TEST(MemoriaAgotada, CadaEntradaLoInformaYDevuelveSuFallo) {
  if (!kReservasAlcanzables) GTEST_SKIP() << kSinReservas;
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

namespace {

// A record of every field kind.  Its double is 2^70, which the editable
// text spells in 22 digits, so its reader checks a whole number of more
// than 19 digits.
struct Registro {
  int8_t i8 = 0;
  int16_t i16 = 0;
  int32_t i32 = 0;
  int64_t i64 = 0;
  uint8_t u8 = 0;
  uint16_t u16 = 0;
  uint32_t u32 = 0;
  uint64_t u64 = 0;
  qb_logico l = FALSO;
  double d = 0;
  char *s = nullptr;
  qb_wchar *w = nullptr;
  void *b = nullptr;
  uint32_t nb = 0;
  double *ad = nullptr;
  uint32_t nad = 0;
  int32_t *ai = nullptr;
  uint32_t nai = 0;
  uint32_t n = 0;
  int32_t elementos[2] = {0, 0};
};

char kCadena[] = "una cadena de mas de quince bytes";
const std::u16string kCadenaU = u"una cadena ancha de mas de quince unidades";
uint8_t kBytes[] = {1, 2, 3, 250};
double kDoubles[] = {1180591620717411303424.0, -0.5};
int32_t kEnteros[] = {7, -7, 1 << 30};

Registro ejemplo() {
  Registro r;
  r.i8 = -8;
  r.i16 = -16;
  r.i32 = -32;
  r.i64 = -64;
  r.u8 = 8;
  r.u16 = 16;
  r.u32 = 32;
  r.u64 = 64;
  r.l = CIERTO;
  r.d = 1180591620717411303424.0;  // 2^70
  r.s = kCadena;
  r.w = const_cast<qb_wchar *>(wc(kCadenaU));
  r.b = kBytes;
  r.nb = sizeof kBytes;
  r.ad = kDoubles;
  r.nad = 2;
  r.ai = kEnteros;
  r.nai = 3;
  r.n = 2;
  r.elementos[0] = 10;
  r.elementos[1] = 20;
  return r;
}

// Registers every field of r, in either direction.  A context that
// could not be made (memory ran out, reported) registers nothing.
void registra(Registro &r, quibsave *c) {
  if (c == nullptr) return;
  quibsave_int8(c, "i8", &r.i8);
  quibsave_int16(c, "i16", &r.i16);
  quibsave_int32(c, "i32", &r.i32);
  quibsave_int64(c, "i64", &r.i64);
  quibsave_uint8(c, "u8", &r.u8);
  quibsave_uint16(c, "u16", &r.u16);
  quibsave_uint32(c, "u32", &r.u32);
  quibsave_uint64(c, "u64", &r.u64);
  quibsave_logico(c, "l", &r.l);
  quibsave_double(c, "d", &r.d);
  quibsave_cadena(c, "s", &r.s);
  quibsave_cadena_u(c, "w", &r.w);
  quibsave_bytes(c, "b", &r.b, &r.nb);
  quibsave_array_double(c, "ad", &r.ad, &r.nad);
  quibsave_array_int32(c, "ai", &r.ai, &r.nai);
  quibsave_secuencia(c, "n", &r.n);
  for (uint32_t i = 0; i < r.n && i < 2; ++i) quibsave_int32(c, "e", &r.elementos[i]);
  quibsave_fin_secuencia(c);
}

// The write callbacks (the record written is the example's).
void graba(void *e, quibsave *c) {
  registra(*static_cast<Registro *>(e), c);
}
void graba_con_extra(void *e, void *extra, quibsave *c) {
  EXPECT_EQ(&kBytes, extra);
  registra(*static_cast<Registro *>(e), c);
}

// The read callback: the record read lands in leido, which the test owns
// (so that the callback itself allocates nothing).
Registro leido;
void *lee(quibsave *c) {
  leido = Registro{};
  registra(leido, c);
  return &leido;
}

// Frees what a read put into leido.
void libera_leido() {
  if (leido.s != nullptr) quibstr_destruye(&leido.s);
  widestr_nousar_destruye_opcional(&leido.w, "memoria_test", __LINE__);
  std::free(leido.b);
  std::free(leido.ad);
  std::free(leido.ai);
  leido = Registro{};
}

// Whether leido holds the example, each field compared.
void espera_ejemplo() {
  const Registro e = ejemplo();
  EXPECT_EQ(e.i8, leido.i8);
  EXPECT_EQ(e.i64, leido.i64);
  EXPECT_EQ(e.u64, leido.u64);
  EXPECT_EQ(e.l, leido.l);
  EXPECT_EQ(e.d, leido.d);
  EXPECT_STREQ(e.s, leido.s);
  EXPECT_EQ(kCadenaU, de_wc(leido.w));
  ASSERT_EQ(e.nb, leido.nb);
  EXPECT_EQ(0, std::memcmp(kBytes, leido.b, sizeof kBytes));
  ASSERT_EQ(e.nad, leido.nad);
  EXPECT_EQ(kDoubles[0], leido.ad[0]);
  ASSERT_EQ(e.nai, leido.nai);
  EXPECT_EQ(kEnteros[2], leido.ai[2]);
  EXPECT_EQ(20, leido.elementos[1]);
}

// The example written into a memory file by zundra, binary or text.
fichmem *fichmem_del_ejemplo(bool texto) {
  Registro e = ejemplo();
  quibsave *c = texto ? quibsave_fichmem_texto_para_escritura() : quibsave_fichmem_para_escritura();
  registra(e, c);
  return quibsave_cierra_fichmem_para_escritura(&c);
}

// Runs each entry of an allocation-free group with its first allocation
// armed: none may be met, and only the reports the call makes of itself
// (informes) are made.
void sin_reservas(const char *que, const std::function<void()> &llamada, int informes = 0) {
  SCOPED_TRACE(que);
  EXPECT_FALSE(con_fallo_en(1, true, llamada)) << que << " allocated";
  EXPECT_EQ(informes, num_informes.load()) << primer_informe;
}

}  // namespace

// The record services: every registration, field and closing call, each
// encoding over files and memory files, the sockets, zundra's record
// forms, the memory files and the files, with the n-th allocation of the
// call failing.  The record's read and written values are compared
// whenever no fault was met.
TEST(MemoriaAgotada, RegistrosFicherosDeMemoriaYSocketsLoInforman) {
  if (!kReservasAlcanzables) GTEST_SKIP() << kSinReservas;
  const std::string dir = carpeta_vacia();
  const std::string destino = dir + "/registro";
  const std::u16string destino_u = u16(destino);
  Registro e = ejemplo();
  fichmem *fm = nullptr;
  fichmem *otro = nullptr;
  quibsave *c = nullptr;
  lc_fichero *f = nullptr;
  qb_logico bien = FALSO;
  uint32_t crc = 0;
  void *resultado = nullptr;
  Conexion k{};
  std::string antes;
  static char largo[70000];
  static char leidos[70000];
  std::memset(largo, 'x', sizeof largo);

  // A file written with the example (by fistruct) before each attempt.
  auto prepara_fichero = [&](bool texto) {
    return [&, texto] {
      const std::string nombre = destino + (texto ? ".txt" : ".bin");
      texto ? fistruct_nousar_graba_texto_editable(&e, nombre.c_str(), graba)
            : fistruct_nousar_graba(&e, nombre.c_str(), graba);
      antes = lee_fichero(nombre);
    };
  };
  // After a read: the example, or (after a fault) nothing to compare.
  auto comprueba_lectura = [&](bool fallo) {
    if (!fallo) {
      EXPECT_EQ(&leido, resultado);
      espera_ejemplo();
    }
    libera_leido();
  };
  // After a write of a file: the new record, or (after a fault) the old
  // file untouched and no temporary.
  auto comprueba_fichero = [&](bool texto) {
    return [&, texto](bool fallo) {
      const std::string nombre = destino + (texto ? ".txt" : ".bin");
      if (fallo) {
        EXPECT_EQ(antes, lee_fichero(nombre)) << primer_informe << " / " << num_informes;
      } else {
        resultado = texto ? fistruct_nousar_lee_texto_editable(nombre.c_str(), lee)
                          : fistruct_nousar_lee(nombre.c_str(), CIERTO, lee);
        espera_ejemplo();
        libera_leido();
      }
      EXPECT_EQ(0, temporales());
    };
  };
  // After a memory file was written: a failed one, or the example.
  auto comprueba_fichmem = [&](bool fallo) {
    ASSERT_NE(nullptr, fm);
    if (fallo) {
      EXPECT_EQ(CIERTO, fichmem_fallido(fm));
    } else {
      resultado = fistruct_nousar_lee_fichmem(fm, lee);
      espera_ejemplo();
      libera_leido();
    }
    fichmem_destruye(&fm);
  };
  auto destruye_fichmem = [&] {
    fichmem_destruye(&fm);
    fichmem_destruye(&otro);
  };

  std::vector<Caso> casos;
  for (bool texto : {false, true}) {
    const char *cod = texto ? "texto" : "binario";
    const std::string nombre = destino + (texto ? ".txt" : ".bin");
    const std::u16string nombre_u = u16(nombre);
    casos.push_back({(std::string("fichero ") + cod + ": registra, campos, libera, cierra"),
                     "fundix quibio quibstr memoria_test", prepara_fichero(texto),
                     [&, texto, nombre, nombre_u] {
                       f = f_lc_fopen_u(wc(nombre_u), wc(texto ? u"rt" : u"rb"), "memoria_test", 1);
                       if (f == nullptr) return;
                       c = texto ? quibsave_registra_texto_editable(f) : quibsave_registra_bin(f);
                       if (c != nullptr) {
                         resultado = lee(c);
                         quibsave_libera(&c);
                       }
                       lc_fclose_al_final(f);
                     },
                     [&](bool fallo) {
                       if (!fallo) resultado = &leido;
                       comprueba_lectura(fallo);
                     }});
    casos.push_back({(std::string("fichero ") + cod + " escrito campo a campo"),
                     "fundix quibio quibstr memoria_test", prepara_fichero(texto),
                     [&, texto, nombre, nombre_u] {
                       f = f_lc_fopen_u(wc(nombre_u), wc(texto ? u"w+t" : u"w+b"), "memoria_test",
                                        1);
                       if (f == nullptr) return;
                       c = texto ? quibsave_registra_texto_editable(f) : quibsave_registra_bin(f);
                       if (c != nullptr) {
                         registra(e, c);
                         quibsave_libera(&c);
                       }
                       lc_fclose_al_final(f);
                     },
                     comprueba_fichero(texto)});
    casos.push_back(
        {(std::string("fichero de memoria ") + cod + ", lectura"), "fundix quibio quibstr",
         [&, texto] {
           destruye_fichmem();
           fm = fichmem_del_ejemplo(texto);
         },
         [&, texto] {
           c = texto ? quibsave_fichmem_texto_para_lectura(fm) : quibsave_fichmem_para_lectura(fm);
           if (c == nullptr) return;
           resultado = lee(c);
           quibsave_cierra_fichmem_para_lectura_al_final(&c);
         },
         [&](bool fallo) {
           if (!fallo) resultado = &leido;
           comprueba_lectura(fallo);
           destruye_fichmem();
         }});
    casos.push_back(
        {(std::string("fichero de memoria ") + cod + ", escritura"), "fundix quibio quibstr", [] {},
         [&, texto] {
           c = texto ? quibsave_fichmem_texto_para_escritura() : quibsave_fichmem_para_escritura();
           if (c == nullptr) return;
           registra(e, c);
           fm = quibsave_cierra_fichmem_para_escritura(&c);
         },
         [&, texto](bool fallo) {
           if (fm == nullptr) {
             EXPECT_TRUE(fallo);
             return;
           }
           if (fallo) {
             EXPECT_EQ(CIERTO, fichmem_fallido(fm));
           } else {
             fichmem *esperado = fichmem_del_ejemplo(texto);
             EXPECT_EQ(CIERTO, fichmem_sonIguales(esperado, fm));
             fichmem_destruye(&esperado);
           }
           destruye_fichmem();
         }});
  }
  // Whole numbers of more than 19 digits, in a double and in an array.
  casos.push_back({"quibsave_double y quibsave_array_double de enteros de 23 cifras", "fundix",
                   [&] {
                     destruye_fichmem();
                     const std::string t =
                         "d = 99999999999999991611392\na = [99999999999999991611392, "
                         "1180591620717411303424]\n";
                     fm = fichmem_crea_de_bytes(t.data(), static_cast<uint32_t>(t.size()));
                   },
                   [&] {
                     c = quibsave_fichmem_texto_para_lectura(fm);
                     if (c == nullptr) return;
                     quibsave_double(c, "d", &leido.d);
                     quibsave_array_double(c, "a", &leido.ad, &leido.nad);
                     bien = quibsave_cierra_fichmem_para_lectura_al_final(&c);
                   },
                   [&](bool fallo) {
                     if (!fallo) {
                       EXPECT_EQ(CIERTO, bien);
                       EXPECT_EQ(99999999999999991611392.0, leido.d);
                       ASSERT_EQ(2u, leido.nad);
                       EXPECT_EQ(1180591620717411303424.0, leido.ad[1]);
                     }
                     libera_leido();
                     destruye_fichmem();
                   }});
  // zundra's record forms.
  for (bool texto : {false, true}) {
    for (bool ancho : {false, true}) {
      const std::string nombre = destino + (texto ? ".txt" : ".bin");
      const std::string que = std::string("fistruct: ") + (texto ? "texto editable" : "binario") +
                              (ancho ? ", nombre ancho" : ", nombre estrecho");
      casos.push_back(
          {(que + ", lectura"), "fundix quibio quibstr wideox ambix fistruct_(ZUNDRA.DLL)",
           prepara_fichero(texto),
           [&, texto, ancho, nombre, w = u16(nombre)] {
             resultado = texto ? (ancho ? fistruct_u_nousar_lee_texto_editable(wc(w), lee)
                                        : fistruct_nousar_lee_texto_editable(nombre.c_str(), lee))
                               : (ancho ? fistruct_nousar_lee_u(wc(w), CIERTO, lee)
                                        : fistruct_nousar_lee(nombre.c_str(), CIERTO, lee));
           },
           [&](bool fallo) {
             if (!fallo) {
               EXPECT_EQ(&leido, resultado);
             }
             comprueba_lectura(fallo);
           }});
      casos.push_back(
          {(que + ", escritura"),
           "fundix quibio quibstr wideox ambix fistruct_(ZUNDRA.DLL) memoria_test",
           prepara_fichero(texto),
           [&, texto, ancho, nombre, w = u16(nombre)] {
             texto ? (ancho ? fistruct_u_nousar_graba_texto_editable(&e, wc(w), graba)
                            : fistruct_nousar_graba_texto_editable(&e, nombre.c_str(), graba))
                   : (ancho ? fistruct_nousar_graba_u(&e, wc(w), graba)
                            : fistruct_nousar_graba(&e, nombre.c_str(), graba));
           },
           comprueba_fichero(texto)});
    }
  }
  casos.push_back({"fistruct_nousar_graba_fichmem", "fundix quibio", [] {},
                   [&] { fm = fistruct_nousar_graba_fichmem(&e, graba); }, comprueba_fichmem});
  casos.push_back({"fistruct_nousar_lee_fichmem", "fundix quibio quibstr",
                   [&] {
                     destruye_fichmem();
                     fm = fichmem_del_ejemplo(false);
                   },
                   [&] { resultado = fistruct_nousar_lee_fichmem(fm, lee); },
                   [&](bool fallo) {
                     comprueba_lectura(fallo);
                     destruye_fichmem();
                   }});
  casos.push_back({"fistruct_nousar_son_iguales", "fundix quibio", [] {},
                   [&] { bien = fistruct_nousar_son_iguales(&e, &e, graba); },
                   [&](bool fallo) { EXPECT_EQ(fallo ? FALSO : CIERTO, bien); }});
  casos.push_back(
      {"fistruct_nousar_son_iguales_con_extra", "fundix quibio", [] {},
       [&] { bien = fistruct_nousar_son_iguales_con_extra(&e, &e, graba_con_extra, kBytes); },
       [&](bool fallo) { EXPECT_EQ(fallo ? FALSO : CIERTO, bien); }});
  casos.push_back({"fistruct_nousar_calcula_crc32", "fundix quibio", [] {},
                   [&] { crc = fistruct_nousar_calcula_crc32(&e, graba); },
                   [&](bool fallo) {
                     fichmem *escrito = fichmem_del_ejemplo(false);
                     EXPECT_EQ(fallo ? 0u : fichmem_calcula_crc32(escrito), crc);
                     fichmem_destruye(&escrito);
                   }});
  // Sockets: what is sent is received whole, or nothing is (the sending
  // end is closed after the send, so a receiver never waits).
  auto conecta_par = [&] { k = conecta(); };
  auto cierra_par = [&] {
    cierra_socket(k.a);
    cierra_socket(k.b);
  };
  casos.push_back({"fistruct_nousar_graba_en_socket y fichsock_graba_a_socket", "fundix quibio",
                   conecta_par, [&] { fistruct_nousar_graba_en_socket(&e, k.sa(), graba); },
                   [&](bool fallo) {
                     cierra_socket(k.a);
                     fichmem *recibido = fichsock_lee_fichmem_de_socket(k.sb());
                     if (fallo) {
                       EXPECT_EQ(nullptr, recibido);
                     } else {
                       fichmem *escrito = fichmem_del_ejemplo(false);
                       EXPECT_EQ(CIERTO, fichmem_sonIguales(escrito, recibido));
                       fichmem_destruye(&escrito);
                     }
                     fichmem_destruye(&recibido);
                     cierra_socket(k.b);
                   }});
  casos.push_back({"fistruct_nousar_lee_de_socket y fichsock_lee_fichmem_de_socket",
                   "fundix quibio quibstr",
                   [&] {
                     conecta_par();
                     fichmem *escrito = fichmem_del_ejemplo(false);
                     ASSERT_EQ(CIERTO, fichsock_graba_a_socket(escrito, k.sa()));
                     fichmem_destruye(&escrito);
                   },
                   [&] { resultado = fistruct_nousar_lee_de_socket(k.sb(), lee); },
                   [&](bool fallo) {
                     if (!fallo) {
                       EXPECT_EQ(&leido, resultado);
                     }
                     comprueba_lectura(fallo);
                     cierra_par();
                   }});
  // Memory files, whose storage comes from malloc (replaced only outside
  // the sanitizer builds).
  if (MEMORIA_FALLA_MALLOC) {
    casos.push_back({"fichmem_crea, fichmem_escribe", "quibio", [] {},
                     [&] {
                       fm = fichmem_crea();
                       if (fm != nullptr) bien = fichmem_escribe(fm, largo, sizeof largo);
                     },
                     [&](bool fallo) {
                       if (fm != nullptr && !fallo) {
                         EXPECT_EQ(CIERTO, bien);
                         EXPECT_EQ(sizeof largo, fichmem_longitud(fm));
                       } else if (fm != nullptr) {
                         EXPECT_EQ(FALSO, bien);
                         EXPECT_EQ(0u, fichmem_longitud(fm));  // unchanged
                       }
                       destruye_fichmem();
                     },
                     true});
    casos.push_back({"fichmem_crea_de_bytes", "quibio", [] {},
                     [&] { fm = fichmem_crea_de_bytes(largo, sizeof largo); },
                     [&](bool fallo) {
                       EXPECT_EQ(fallo, fm == nullptr);
                       if (fm != nullptr) {
                         EXPECT_EQ(sizeof largo, fichmem_longitud(fm));
                       }
                       destruye_fichmem();
                     },
                     true});
    casos.push_back({"fichmem_nousar_reserva", "quibio", [&] { fm = fichmem_crea(); },
                     [&] { crc = fichmem_nousar_reserva(fm, sizeof largo) != nullptr; },
                     [&](bool fallo) {
                       EXPECT_EQ(fallo ? 0u : 1u, crc);
                       EXPECT_EQ(CIERTO, fichmem_nousar_fija_longitud(fm, 0));
                       destruye_fichmem();
                     },
                     true});
    casos.push_back({"fichmem_nousar_crea_fallido", "quibio", [] {},
                     [&] { fm = fichmem_nousar_crea_fallido(); },
                     [&](bool) {
                       ASSERT_NE(nullptr, fm);  // never NULL: a shared one without memory
                       EXPECT_EQ(CIERTO, fichmem_fallido(fm));
                       destruye_fichmem();
                     },
                     true});
  }
  // Files: opening, reading, writing (a long write that fails builds its
  // reason's text, which may run out of memory), closing.
  casos.push_back({"f_lc_fopen_u, lc_fread", "quibio memoria_test",
                   [&] { escribe_fichero(destino, std::string(largo, sizeof largo)); },
                   [&] {
                     f = f_lc_fopen_u(wc(destino_u), wc(u"rb"), "memoria_test", 1);
                     crc = f == nullptr ? 0 : lc_fread(f, leidos, sizeof leidos);
                   },
                   [&](bool fallo) {
                     EXPECT_EQ(fallo, f == nullptr);
                     if (f != nullptr) {
                       EXPECT_EQ(sizeof leidos, crc);
                       EXPECT_EQ(CIERTO, lc_fclose_al_final(f));
                     }
                   }});
  casos.push_back({"lc_fwrite que falla", "memoria_test",
                   [&] {
                     escribe_fichero(destino, "viejo\n");
                     f = f_lc_fopen_u(wc(destino_u), wc(u"w+b"), "memoria_test", 1);
                     ASSERT_NE(nullptr, f);
                     quibio_falla_en("write", 1);
                   },
                   [&] { bien = lc_fwrite(f, largo, sizeof largo); },
                   [&](bool fallo) {
                     EXPECT_EQ(FALSO, bien);
                     CapturaInformes informes;
                     EXPECT_EQ(FALSO, lc_fclose(f));
                     // Reported once: the closing adds none after memory ran out.
                     EXPECT_EQ(fallo ? 0u : 1u, informes.cuantos());
                     EXPECT_EQ("viejo\n", lee_fichero(destino));
                     EXPECT_EQ(0, temporales());
                   }});
  // One fault may bring more than one report here (a name that could not
  // be converted is then reported by the open too): the cases ask for one
  // at least, the record whole or nothing, and nothing left behind.
  recorre(casos, MEMORIA_FALLA_MALLOC != 0, false);

  // The entries that allocate nothing (a NULL argument is reported by
  // a fixed text).
  destruye_fichmem();
  fm = fichmem_del_ejemplo(false);
  otro = fichmem_del_ejemplo(false);
  escribe_fichero(destino, "x");
  f = f_lc_fopen_u(wc(destino_u), wc(u"rb"), "memoria_test", 1);
  ASSERT_NE(nullptr, f);
  c = quibsave_fichmem_para_lectura(fm);
  ASSERT_NE(nullptr, c);
  sin_reservas("fichmem_datos, fichmem_longitud, fichmem_fallido, fichmem_num_vivos", [&] {
    crc = fichmem_longitud(fm) + fichmem_fallido(fm) + fichmem_num_vivos();
    resultado = const_cast<uint8_t *>(fichmem_datos(fm));
  });
  sin_reservas("fichmem_sonIguales, fichmem_calcula_crc32, quibio_crc32", [&] {
    crc = fichmem_sonIguales(fm, otro) + fichmem_calcula_crc32(fm) + quibio_crc32(0, largo, 9);
  });
  sin_reservas("fichmem_nousar_fija_longitud, fichmem_nousar_fija_longitud_crc32", [&] {
    fichmem_nousar_fija_longitud(otro, 0);
    fichmem_nousar_fija_longitud_crc32(otro, 0, 0);
  });
  sin_reservas("lc_es_lectura, lc_bytes_restantes, lc_hay_error, lc_num_ficheros_abiertos", [&] {
    crc = static_cast<uint32_t>(lc_es_lectura(f) + lc_bytes_restantes(f) + lc_hay_error(f) +
                                lc_num_ficheros_abiertos());
  });
  sin_reservas("quibsave_es_lectura, quibsave_en_error, quibsave_num_contextos_vivos", [&] {
    crc = quibsave_es_lectura(c) + quibsave_en_error(c) + quibsave_num_contextos_vivos();
  });
  lc_fichero *escrito = f_lc_fopen_u(wc(u16(destino + ".w")), wc(u"w+b"), "memoria_test", 1);
  ASSERT_NE(nullptr, escrito);
  sin_reservas("lc_fwrite", [&] { bien = lc_fwrite(escrito, largo, sizeof largo); });
  EXPECT_EQ(CIERTO, bien);
  EXPECT_EQ(CIERTO, lc_fclose(escrito));
  sin_reservas("quibsave_marca_error_informado, lc_marca_fallo", [&] {
    quibsave_marca_error_informado(c);
    lc_marca_fallo(f);
  });
  quibsave *otro_contexto = quibsave_fichmem_para_lectura(fm);
  sin_reservas(
      "quibsave_marca_error", [&] { quibsave_marca_error(otro_contexto, "un motivo"); }, 1);
  EXPECT_EQ(FALSO, quibsave_cierra_fichmem_para_lectura(&otro_contexto));
  sin_reservas("fichmem_destruye", [&] { fichmem_destruye(&otro); });
  EXPECT_EQ(FALSO, quibsave_cierra_fichmem_para_lectura_al_final(&c));
  EXPECT_EQ(FALSO, lc_fclose_al_final(f));
  destruye_fichmem();
}
