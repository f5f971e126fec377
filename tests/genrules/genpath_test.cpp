// genpath_test.cpp - the project of a generated file: every rule and
// extension, fresh results, and the reports of the uncovered cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quibstr.h"
#include "soporte.h"
#include "zundra.h"

namespace {

struct Caso {
  std::string nombre, proyecto;
};

std::vector<Caso> casos() {
  std::vector<Caso> c;
  for (const char *e : {"mtc", "mth", "mti", "mtg"}) {
    c.push_back({std::string("c:\\gen\\xyfich.") + e, "_materxy.dli"});
  }
  for (const char *e : {"mqc", "mqh", "mqi", "mqg"}) {
    c.push_back({std::string("gen/xyfich.") + e, "_maquixy.dli"});
  }
  for (const char *e :
       {"plc", "plh", "ucc", "uch", "muc", "muh", "pcj", "psj", "phj", "muj", "mpj"}) {
    c.push_back({std::string("dir\\a.") + e, "pliegos"});
  }
  for (const char *e : {"plg", "ucg", "pcg", "psg", "phg", "mug", "mpg"}) {
    c.push_back({std::string("dir\\a.") + e, "mensbase"});
  }
  c.push_back({"efiweb.dxi", "qblincli"});
  c.push_back({"c:\\x\\efi.dxi", "qblincli"});
  c.push_back({"c:\\efi\\web.dxi", "quibbloc"});  // "efi" in the directory only
  c.push_back({"webefi.dxi", "quibbloc"});
  c.push_back({"web.dxi", "quibbloc"});
  // The base name, not the path, gives the two characters; a shorter one
  // gives what it has.
  c.push_back({"ab\\cd.ef.mtc", "_matercd.dli"});
  c.push_back({"x.mqg", "_maquix.dli"});
  c.push_back({"XY.MTC", "_materXY.dli"});  // the sibling's rule: case ignored
  return c;
}

TEST(Genpath, CadaReglaYExtension) {
  prueba::Vivos antes = prueba::vivos();
  prueba::CapturaInformes informes;
  for (const Caso &c : casos()) {
    SCOPED_TRACE(c.nombre);
    char *uno = genpath_proyecto_fichero_generado(c.nombre.c_str());
    char *otro = genpath_proyecto_fichero_generado(c.nombre.c_str());
    ASSERT_NE(uno, nullptr);
    ASSERT_NE(otro, nullptr);
    EXPECT_NE(uno, otro);  // each call a fresh string
    EXPECT_STREQ(uno, c.proyecto.c_str());
    EXPECT_STREQ(otro, c.proyecto.c_str());
    quibstr_destruye(&uno);
    quibstr_destruye(&otro);
  }
  EXPECT_EQ(informes.cuantos(), 0u);
  EXPECT_EQ(prueba::vivos(), antes);
}

TEST(Genpath, LosCasosNoCubiertosSeInformanYDanUnaCadenaVacia) {
  struct Informado {
    const char *nombre;
    size_t informes;
  } const casos[] = {
      {"a.txc", 2}, {"a\\b.TXH", 2},  // not to be asked, then not covered
      {"a.zzz", 1}, {"sin_extension", 1}, {"punto.", 1}, {"", 1}, {"a.txcx", 1}, {"a.mt", 1},
  };
  prueba::Vivos antes = prueba::vivos();
  for (const Informado &c : casos) {
    SCOPED_TRACE(c.nombre);
    prueba::CapturaInformes informes;
    EXPECT_EQ(prueba::toma(genpath_proyecto_fichero_generado(c.nombre)), "");
    std::vector<prueba::Informe> r = informes.informes();
    ASSERT_EQ(r.size(), c.informes);
    for (const prueba::Informe &i : r) {
      EXPECT_EQ(i.expresion, "");
      EXPECT_EQ(i.ubicacion, "genpath (ZUNDRA.DLL)");
    }
    if (r.size() == 2) {
      EXPECT_NE(r[0].linea, r[1].linea);
    }
  }
  EXPECT_EQ(prueba::vivos(), antes);
}

TEST(Genpath, UnNombreNulo) {
  prueba::Vivos antes = prueba::vivos();
  prueba::CapturaInformes informes;
  EXPECT_EQ(prueba::toma(genpath_proyecto_fichero_generado(nullptr)), "");
  std::vector<prueba::Informe> r = informes.informes();
  ASSERT_EQ(r.size(), 2u);  // the sibling's, then the uncovered extension
  EXPECT_EQ(r[0].ubicacion, "quibdir");
  EXPECT_EQ(r[1].ubicacion, "genpath (ZUNDRA.DLL)");
  EXPECT_EQ(prueba::vivos(), antes);
}

}  // namespace
