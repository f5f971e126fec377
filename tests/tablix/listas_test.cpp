// listas_test.cpp - tablix: string lists (ArrCADENA), their stable sort and
// walk, point arrays (ArrPunto2D), bad input and live counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "quibstr.h"
#include "soporte.h"
#include "tablix.h"

namespace {

using prueba::CapturaInformes;

// Every test leaves as many lists and strings alive as it found.
class Listas : public ::testing::Test {
 protected:
  // The counts are taken anew for each test and compared with their own start, not with zero. A
  // test that an ASSERT stops before its destroy calls therefore fails in TearDown as well.
  void SetUp() override {
    listas_ = arr_num_listas_vivas();
    cadenas_ = quibstr_num_cadenas_vivas();
  }
  void TearDown() override {
    EXPECT_EQ(arr_num_listas_vivas(), listas_);
    EXPECT_EQ(quibstr_num_cadenas_vivas(), cadenas_);
  }

 private:
  uint32_t listas_ = 0, cadenas_ = 0;
};

// Copies each lent text, so the result stays usable after the list is changed or destroyed.
std::vector<std::string> contenido(const ArrCADENA *l) {
  std::vector<std::string> r;
  for (uint32_t i = 0; i < arr_NumElemsCADENA(l); ++i) r.push_back(arr_GetCADENA(l, i));
  return r;
}

// The caller owns the list and must destroy it, or the count check in TearDown fails.
ArrCADENA *lista_de(const std::vector<std::string> &textos) {
  ArrCADENA *l = arr_CreaCADENA(0);
  for (const std::string &t : textos) arr_AppendCADENA(l, t.c_str());
  return l;
}

using V = std::vector<std::string>;

TEST_F(Listas, GuardaCopiasEnOrden) {
  uint32_t listas = arr_num_listas_vivas();
  ArrCADENA *l = arr_CreaCADENA(0);
  EXPECT_EQ(arr_num_listas_vivas(), listas + 1);
  EXPECT_EQ(arr_NumElemsCADENA(l), 0u);
  char texto[] = "uno";
  arr_AppendCADENA(l, texto);
  std::strcpy(texto, "xyz");  // the caller keeps (and may change) its text
  EXPECT_EQ(contenido(l), V({"uno"}));
  // A different address shows that the list holds its own copy, not the caller's buffer.
  EXPECT_NE(arr_GetCADENA(l, 0), texto);

  arr_AppendCADENA(l, "tres");
  arr_InsertarCADENA(l, 1, "dos");
  arr_InsertarCADENA(l, 0, "cero");
  arr_InsertarCADENA(l, 4, "cuatro");  // the count appends
  arr_AppendCADENA(l, "");
  EXPECT_EQ(contenido(l), V({"cero", "uno", "dos", "tres", "cuatro", ""}));
  // Each index refers to the list as the previous removal left it: 0 takes "cero", then 4 takes
  // the final "", then 1 takes "dos".
  arr_BorraCADENA(l, 0);
  arr_BorraCADENA(l, 4);
  arr_BorraCADENA(l, 1);
  EXPECT_EQ(contenido(l), V({"uno", "tres", "cuatro"}));
  // A text lent by the list itself.
  arr_AppendCADENA(l, arr_GetCADENA(l, 0));
  // Harder than the append: the lent text "cuatro" sits at index 2 and inserting at 0 shifts it,
  // so the list has to cope with a source inside its own storage.
  arr_InsertarCADENA(l, 0, arr_GetCADENA(l, 2));
  EXPECT_EQ(contenido(l), V({"cuatro", "uno", "tres", "cuatro", "uno"}));
  arr_DestruyeCADENA(&l);
  EXPECT_EQ(l, nullptr);
  arr_DestruyeCADENA(&l);  // nothing for NULL
}

TEST_F(Listas, CreceConMuchosElementos) {
  // No reserve, the smallest one, and one that fits the appends exactly; the 1000 insertions at
  // the front go past even the largest.
  for (uint32_t reserva : {0u, 1u, 100000u}) {
    ArrCADENA *l = arr_CreaCADENA(reserva);
    for (int i = 0; i < 100000; ++i) arr_AppendCADENA(l, std::to_string(i).c_str());
    for (int i = 0; i < 1000; ++i) arr_InsertarCADENA(l, 0, "f");
    ASSERT_EQ(arr_NumElemsCADENA(l), 101000u);
    EXPECT_STREQ(arr_GetCADENA(l, 999), "f");
    // The 1000 insertions pushed the first appended text from index 0 to 1000, and the last from
    // 99999 to 100999.
    EXPECT_STREQ(arr_GetCADENA(l, 1000), "0");
    EXPECT_STREQ(arr_GetCADENA(l, 100999), "99999");
    arr_DestruyeCADENA(&l);
  }
}

TEST_F(Listas, CopiaEsIndependiente) {
  ArrCADENA *l = lista_de({"b", "a", "c"});
  ArrCADENA *c = arr_CopiaCADENA(l);
  EXPECT_EQ(contenido(c), contenido(l));
  // The texts themselves are duplicated, not just the pointers to them.
  EXPECT_NE(arr_GetCADENA(c, 0), arr_GetCADENA(l, 0));
  arr_QSortCADENA(c, cad_cadenas_compara);
  // The copy is sorted, then the source is changed and destroyed before the copy is read, so
  // anything still shared between them would show.
  arr_BorraCADENA(l, 0);
  arr_DestruyeCADENA(&l);
  EXPECT_EQ(contenido(c), V({"a", "b", "c"}));
  arr_DestruyeCADENA(&c);
  ArrCADENA *vacia = arr_CreaCADENA(0);
  ArrCADENA *copia_vacia = arr_CopiaCADENA(vacia);
  EXPECT_EQ(arr_NumElemsCADENA(copia_vacia), 0u);
  arr_DestruyeCADENA(&vacia);
  arr_DestruyeCADENA(&copia_vacia);
}

// The expected orders pin down cad_cadenas_compara: letters compare without regard to case first,
// and a tie puts upper case ahead, as in "BETA", "Beta", "beta".
TEST_F(Listas, OrdenaConLaComparacionDada) {
  struct Caso {
    V entrada, esperado;
  } casos[] = {
      {{}, {}},
      {{"x"}, {"x"}},
      {{"b.h", "a.h", "A.h"}, {"A.h", "a.h", "b.h"}},
      {{"zeta", "Alfa", "beta", "alfa", "BETA", "gamma", "Beta"},
       {"Alfa", "alfa", "BETA", "Beta", "beta", "gamma", "zeta"}},
      {{"b", "b", "a", "a"}, {"a", "a", "b", "b"}},
  };
  for (const Caso &c : casos) {
    ArrCADENA *l = lista_de(c.entrada);
    arr_QSortCADENA(l, cad_cadenas_compara);
    EXPECT_EQ(contenido(l), c.esperado);
    arr_DestruyeCADENA(&l);
  }
}

// Compares only the first character: equal keys show whether the sort is
// stable.
int por_inicial(const char *a, const char *b) {
  // The casts make bytes above 0x7F sort after ASCII whatever the sign of char, and the difference
  // always fits an int.
  return static_cast<unsigned char>(a[0]) - static_cast<unsigned char>(b[0]);
}

TEST_F(Listas, OrdenaDeFormaEstable) {
  ArrCADENA *l = lista_de({"b1", "a1", "c1", "b2", "a2", "a3", "c2", "b3"});
  // The digit gives the original order within each letter, so a1, a2, a3 must come out in that
  // sequence although the comparison calls them equal.
  arr_QSortCADENA(l, por_inicial);
  EXPECT_EQ(contenido(l), V({"a1", "a2", "a3", "b1", "b2", "b3", "c1", "c2"}));
  arr_DestruyeCADENA(&l);
}

// Shared with the comparison function, which has no context argument; a test sets it to zero
// before each sort it measures.
uint64_t comparaciones = 0;
int cuenta_y_compara(const char *a, const char *b) {
  ++comparaciones;
  return std::strncmp(a, b, 3);  // a 3-byte key: many ties
}

// n texts "key#position" with keys in pseudo-random order.
std::vector<std::string> textos_pseudoaleatorios(size_t n) {
  std::vector<std::string> r;
  r.reserve(n);
  // A fixed seed makes every run sort the same texts. The unsigned arithmetic wraps modulo 2^32 by
  // definition.
  uint32_t x = 12345;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    // The shift drops the low bits, which have short periods in a generator of this kind. The
    // position after '#' makes every text unique even when keys repeat.
    r.push_back(std::to_string((x >> 8) % 100000) + "#" + std::to_string(i));
  }
  return r;
}

// n texts "key#position" with keys in descending order.
std::vector<std::string> textos_descendentes(size_t n) {
  std::vector<std::string> r;
  r.reserve(n);
  char clave[16];
  for (size_t i = 0; i < n; ++i) {
    // Zero padding makes text order match numeric order. Dividing by 10 gives runs of equal keys:
    // with n = 1000000, i = 0 yields "100000#", i = 1 to 10 yield "099999#", and the last text has
    // key "000000#".
    std::snprintf(clave, sizeof clave, "%06u#", static_cast<unsigned>((n - i) / 10));
    r.push_back(clave + std::to_string(i));
  }
  return r;
}

size_t posicion(const char *texto) {
  // Reads the original index back: "12345#7" gives 7. The text must contain a '#', since strrchr's
  // result is used unchecked.
  return std::strtoul(std::strrchr(texto, '#') + 1, nullptr, 10);
}

TEST_F(Listas, OrdenaUnMillonDeFormaEstableYEnNLogN) {
  const size_t n = 1000000;
  for (const std::vector<std::string> &entrada :
       {textos_pseudoaleatorios(n), textos_descendentes(n)}) {
    ArrCADENA *l = arr_CreaCADENA(static_cast<uint32_t>(n));
    for (const std::string &t : entrada) arr_AppendCADENA(l, t.c_str());
    comparaciones = 0;
    arr_QSortCADENA(l, cuenta_y_compara);
    // n log2 n is about 20n here; short runs sorted by insertion add a
    // few more.  A quadratic sort would need some 10^11.
    EXPECT_LE(comparaciones, static_cast<uint64_t>(n) * 24);
    // Ordered by key, equal keys in their first order, each element once.
    ASSERT_EQ(arr_NumElemsCADENA(l), n);
    // With n elements, each position below n and none seen twice, the result has to be a
    // permutation of the input.
    std::vector<bool> visto(n, false);
    for (uint32_t i = 0; i < n; ++i) {
      const char *t = arr_GetCADENA(l, i);
      size_t p = posicion(t);
      ASSERT_LT(p, n);
      ASSERT_FALSE(visto[p]) << t;
      visto[p] = true;
      if (i > 0) {
        const char *anterior = arr_GetCADENA(l, i - 1);
        // The same 3-byte key as cuenta_y_compara; a longer comparison would demand an order the
        // sort was never asked for.
        int c = std::strncmp(anterior, t, 3);
        ASSERT_LE(c, 0) << anterior << " before " << t;
        // Equal keys must keep rising positions, which is what stability means here.
        if (c == 0) {
          ASSERT_LT(posicion(anterior), p) << anterior << " before " << t;
        }
      }
    }
    // Sorting a sorted list again is nearly free.
    comparaciones = 0;
    arr_QSortCADENA(l, cuenta_y_compara);
    // Confirming that a list is in order takes at least n - 1 comparisons, 999999 here, so the
    // limit allows about twice that.
    EXPECT_LT(comparaciones, static_cast<uint64_t>(n) * 2);
    arr_DestruyeCADENA(&l);
  }
}

// Not an order at all: the sort must still end with every element once.
uint32_t azar = 1;
// Ignores both texts and returns -1, 0 or 1 from a generator whose state advances on each call, so
// even the same pair can compare differently. The cast comes before the subtraction, so a
// remainder of 0 gives -1 and not a wrapped unsigned value.
int caprichosa(const char *, const char *) {
  azar = azar * 1103515245u + 12345u;
  return static_cast<int>((azar >> 16) % 3) - 1;
}

TEST_F(Listas, OrdenarConUnaComparacionIncoherenteNoPierdeNada) {
  std::vector<std::string> textos = textos_pseudoaleatorios(5000);
  ArrCADENA *l = lista_de(textos);
  arr_QSortCADENA(l, caprichosa);
  std::vector<std::string> r = contenido(l);
  // No particular order can be expected, so both sides are sorted and compared as collections. As
  // each text carries its position, a lost or repeated element cannot hide behind an equal one.
  std::sort(r.begin(), r.end());
  std::sort(textos.begin(), textos.end());
  EXPECT_EQ(r, textos);
  arr_DestruyeCADENA(&l);
}

struct Recogida {
  std::vector<std::string> vistos;
};

void recoge(const char **elemento, void *datos) {
  // The text is copied before the pointer is overwritten below. datos must point to a Recogida.
  static_cast<Recogida *>(datos)->vistos.push_back(*elemento);
  *elemento = "cambiado";  // does not change the list
}

TEST_F(Listas, RecorreEnOrdenConLosDatos) {
  ArrCADENA *l = lista_de({"uno", "dos", "", "tres"});
  Recogida r;
  nousar_RecorreCADENA(l, recoge, &r, "prueba", __LINE__);
  EXPECT_EQ(r.vistos, V({"uno", "dos", "", "tres"}));
  // Still the original texts: the callback's assignment reached only the pointer it was handed,
  // not the stored element.
  EXPECT_EQ(contenido(l), V({"uno", "dos", "", "tres"}));
  arr_DestruyeCADENA(&l);

  ArrCADENA *vacia = arr_CreaCADENA(0);
  Recogida nada;
  nousar_RecorreCADENA(vacia, recoge, &nada, "prueba", __LINE__);
  EXPECT_TRUE(nada.vistos.empty());
  arr_DestruyeCADENA(&vacia);
}

// Removes the last element at each visit: the walk must stop at the end
// of the shortened list.
void borra_ultimo(const char **, void *datos) {
  // Here datos is the very list being walked. It must not be empty, or the unsigned count minus
  // one would wrap.
  ArrCADENA *l = static_cast<ArrCADENA *>(datos);
  arr_BorraCADENA(l, arr_NumElemsCADENA(l) - 1);
}

TEST_F(Listas, RecorreUnaListaQueSeAcorta) {
  ArrCADENA *l = lista_de({"a", "b", "c", "d", "e"});
  nousar_RecorreCADENA(l, borra_ultimo, l, "prueba", __LINE__);
  // Visits to indexes 0, 1 and 2 cut the count from 5 to 4, 3 and 2; index 3 is then past the end
  // and the walk stops. The third visit removes "c", the element being visited.
  EXPECT_EQ(contenido(l), V({"a", "b"}));
  arr_DestruyeCADENA(&l);
}

// Checks the reports: how many, and from where.
void espera_informes(const CapturaInformes &captura, size_t cuantos, const char *ubicacion) {
  // Works on a snapshot. Expectations, not assertions, are used so that a wrong count still lets
  // the locations be checked.
  std::vector<prueba::Informe> informes = captura.informes();
  EXPECT_EQ(informes.size(), cuantos) << ubicacion;
  for (const prueba::Informe &i : informes) EXPECT_EQ(i.ubicacion, ubicacion);
}

TEST_F(Listas, EntradaMalaSeInformaYNoHaceNada) {
  // Installed before the first bad call, so the reports below are recorded instead of going to the
  // previous handler.
  CapturaInformes captura;
  ArrCADENA *l = lista_de({"a", "b"});
  arr_AppendCADENA(nullptr, "x");
  arr_AppendCADENA(l, nullptr);
  // One past the last valid place: with two elements, index 2 would append.
  arr_InsertarCADENA(l, 3, "x");
  arr_InsertarCADENA(l, 0, nullptr);
  arr_InsertarCADENA(nullptr, 0, "x");
  EXPECT_EQ(arr_GetCADENA(l, 2), nullptr);
  EXPECT_EQ(arr_GetCADENA(l, UINT32_MAX), nullptr);
  EXPECT_EQ(arr_GetCADENA(nullptr, 0), nullptr);
  EXPECT_EQ(arr_NumElemsCADENA(nullptr), 0u);
  arr_BorraCADENA(l, 2);
  arr_BorraCADENA(nullptr, 0);
  arr_QSortCADENA(l, nullptr);
  arr_QSortCADENA(nullptr, cad_cadenas_compara);
  // The address of the list variable is itself null, which is reported; a variable that holds NULL
  // is a different case.
  arr_DestruyeCADENA(nullptr);
  EXPECT_EQ(contenido(l), V({"a", "b"}));
  // One report per bad call: 2 appends, 3 insertions, 3 reads, 1 count, 2 removals, 2 sorts and 1
  // destroy. The valid reads made by contenido add none.
  espera_informes(captura, 14, "tablix");

  // A copy of no list is a new empty list.
  captura.limpia();
  ArrCADENA *c = arr_CopiaCADENA(nullptr);
  EXPECT_EQ(arr_NumElemsCADENA(c), 0u);
  // The list made from a null source is owned like any other and has to be destroyed.
  arr_DestruyeCADENA(&c);
  espera_informes(captura, 1, "tablix");

  // The walk reports with the caller's location and line.
  captura.limpia();
  Recogida r;
  nousar_RecorreCADENA(nullptr, recoge, &r, "unidad_y", 31);
  nousar_RecorreCADENA(l, nullptr, &r, "unidad_y", 32);
  std::vector<prueba::Informe> informes = captura.informes();
  ASSERT_EQ(informes.size(), 2u);
  EXPECT_EQ(informes[0].ubicacion, "unidad_y");
  EXPECT_EQ(informes[0].linea, 31);
  EXPECT_EQ(informes[1].linea, 32);
  EXPECT_TRUE(r.vistos.empty());
  arr_DestruyeCADENA(&l);
}

TEST_F(Listas, PuntosGuardanLosDoublesExactos) {
  uint32_t listas = arr_num_listas_vivas();
  ArrPunto2D *a = arr_CreaPunto2D(0);
  EXPECT_EQ(arr_num_listas_vivas(), listas + 1);
  // Values that a detour through text or float would damage: 0.1, negative zero, magnitudes near
  // both ends of the range and the smallest subnormal.
  const double raros[][2] = {{0.1, -0.0}, {1e308, -1e-308}, {4.9e-324, 123456.789}};
  for (const auto &p : raros) arr_AppendPunto2D(a, p[0], p[1]);
  for (int i = 0; i < 10000; ++i) arr_AppendPunto2D(a, i, -i * 0.5);
  ASSERT_EQ(arr_NumElemsPunto2D(a), 10003u);
  for (uint32_t i = 0; i < 3; ++i) {
    // Starts at a value absent from the data, so a read that stores nothing is noticed.
    double x = 7, y = 7;
    arr_GetPunto2D(a, i, &x, &y);
    // Compares bits, because == would accept 0.0 in place of -0.0.
    EXPECT_EQ(std::memcmp(&x, &raros[i][0], sizeof x), 0) << i;
    EXPECT_EQ(std::memcmp(&y, &raros[i][1], sizeof y), 0) << i;
  }
  double x = 0, y = 0;
  // The last point: 3 special ones come first, so index 10002 holds i = 9999, and -9999 * 0.5 is
  // -4999.5.
  arr_GetPunto2D(a, 10002, &x, &y);
  EXPECT_EQ(x, 9999.0);
  EXPECT_EQ(y, -4999.5);
  arr_DestruyePunto2D(&a);
  EXPECT_EQ(a, nullptr);
  arr_DestruyePunto2D(&a);  // nothing for NULL
}

TEST_F(Listas, PuntosConEntradaMala) {
  CapturaInformes captura;
  ArrPunto2D *a = arr_CreaPunto2D(4);
  arr_AppendPunto2D(a, 1.5, 2.5);
  // Nonzero, so the zeros expected below prove that the failed read wrote them.
  double x = 7, y = 7;
  arr_GetPunto2D(a, 1, &x, &y);  // out of range: reported, zeros stored
  EXPECT_EQ(x, 0.0);
  EXPECT_EQ(y, 0.0);
  arr_GetPunto2D(a, 0, nullptr, &y);  // the other coordinate is still stored
  EXPECT_EQ(y, 2.5);
  arr_GetPunto2D(a, 0, &x, nullptr);
  EXPECT_EQ(x, 1.5);
  arr_GetPunto2D(nullptr, 0, &x, &y);
  arr_AppendPunto2D(nullptr, 1, 1);
  EXPECT_EQ(arr_NumElemsPunto2D(nullptr), 0u);
  arr_DestruyePunto2D(nullptr);
  EXPECT_EQ(arr_NumElemsPunto2D(a), 1u);
  // Four reads, the append, the count and the destroy report once each; a read with one null
  // coordinate counts as bad even though it stores the other.
  espera_informes(captura, 7, "tablix");
  arr_DestruyePunto2D(&a);
}

}  // namespace
