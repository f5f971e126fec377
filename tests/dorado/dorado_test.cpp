// dorado_test.cpp - the golden set of fixtures/ (written by the release at
// e5c84bf, see README.md) still reads back, through every medium, to the
// values of dorado.h with no report; the binary writer still writes its
// files, memory file and frame byte for byte; and what the text writer
// writes today reads back to the same values.
#include "dorado.h"

#include <gtest/gtest.h>

#include <thread>

#include "fundix.h"
#include "quibio.h"
#include "red_prueba.h"
#include "soporte.h"

namespace prueba {
namespace {

std::string fixture(const std::string &nombre) {
  return lee_fichero(std::string(ZUNDRA_DORADO_DIR) + "/" + nombre);
}

// The first difference between two records, or "" when they are equal.
std::string diferencia(const dorado::Dorado &a, const dorado::Dorado &b) {
  auto hex = [](uint64_t v) {
    char t[24];
    std::snprintf(t, sizeof t, "%016llx", static_cast<unsigned long long>(v));
    return std::string(t);
  };
#define DORADO_CAMPO(f) \
  if (!(a.f == b.f)) return #f;
  DORADO_CAMPO(i8) DORADO_CAMPO(i16) DORADO_CAMPO(i32) DORADO_CAMPO(i64);
  DORADO_CAMPO(u8) DORADO_CAMPO(u16) DORADO_CAMPO(u32) DORADO_CAMPO(u64);
  DORADO_CAMPO(logicos) DORADO_CAMPO(nombrados);
  if (a.menos_cero != b.menos_cero) return "menos_cero: " + hex(b.menos_cero);
  if (a.nan_senyal != b.nan_senyal) return "nan_senyal: " + hex(b.nan_senyal);
  for (auto [x, y, que] : {std::tuple{&a.reales, &b.reales, "reales"},
                           std::tuple{&a.lista_reales, &b.lista_reales, "lista_reales"}}) {
    if (x->size() != y->size()) return std::string(que) + ": cuantos";
    for (size_t i = 0; i < x->size(); ++i) {
      if ((*x)[i] != (*y)[i]) return std::string(que) + " " + hex((*x)[i]) + " " + hex((*y)[i]);
    }
  }
  if (a.cadenas.size() != b.cadenas.size()) return "cadenas: cuantas";
  for (size_t i = 0; i < a.cadenas.size(); ++i) {
    if (a.cadenas[i] != b.cadenas[i]) return "cadenas[" + std::to_string(i) + "]";
  }
  if (a.anchas.size() != b.anchas.size()) return "anchas: cuantas";
  for (size_t i = 0; i < a.anchas.size(); ++i) {
    if (a.anchas[i] != b.anchas[i]) return "anchas[" + std::to_string(i) + "]";
  }
  DORADO_CAMPO(bloques) DORADO_CAMPO(lista_reales_vacia) DORADO_CAMPO(lista_enteros);
  DORADO_CAMPO(lista_enteros_vacia) DORADO_CAMPO(vacia) DORADO_CAMPO(arbol) DORADO_CAMPO(largo);
#undef DORADO_CAMPO
  return "";
}

enum class Medio { fichero, fichmem, trama };

struct Caso {
  const char *fixture;
  Medio medio;
  bool texto;
  bool vacio;  // the record of no fields
};

// Reads c's fixture through its medium with the calls of dorado.h (none
// for the empty record): the record read, and whether every closing
// succeeded.
bool lee(const Caso &k, dorado::Dorado &d) {
  auto registra = [&](quibsave *c) {
    if (!k.vacio) dorado::registra(c, d);
  };
  const std::string bytes = fixture(k.fixture);
  if (k.medio == Medio::fichero) {
    std::string ruta = std::string(ZUNDRA_DORADO_DIR) + "/" + k.fixture;
    lc_fichero *f = f_lc_fopen_u(wc(u16(ruta)), wc(k.texto ? u"rt" : u"rb"), "dorado", __LINE__);
    if (f == nullptr) return false;
    quibsave *c = k.texto ? quibsave_registra_texto_editable(f) : quibsave_registra_bin(f);
    registra(c);
    bool bien = quibsave_libera(&c) != 0;
    return lc_fclose_al_final(f) != 0 && bien;
  }
  fichmem *fm = nullptr;
  if (k.medio == Medio::fichmem) {
    fm = fichmem_crea_de_bytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
  } else {
    Conexion x = conecta();
    std::thread emisor([&] {
      envia_crudo(x.b, bytes);
      cierra_socket(x.b);
    });
    fm = fichsock_lee_fichmem_de_socket(x.sa());
    emisor.join();
    EXPECT_EQ(nullptr, fichsock_lee_fichmem_de_socket(x.sa())) << "one frame, then the close";
    cierra_socket(x.a);
    if (fm == nullptr) return false;
  }
  quibsave *c =
      k.texto ? quibsave_fichmem_texto_para_lectura(fm) : quibsave_fichmem_para_lectura(fm);
  registra(c);
  // A memory file is read with the closing at the end, a frame with the
  // plain one, as fistruct reads them.
  bool bien = k.medio == Medio::fichmem ? quibsave_cierra_fichmem_para_lectura_al_final(&c) != 0
                                        : quibsave_cierra_fichmem_para_lectura(&c) != 0;
  fichmem_destruye(&fm);
  return bien;
}

const Caso kCasos[] = {
    {"registro.bin", Medio::fichero, false, false}, {"registro.txt", Medio::fichero, true, false},
    {"vacio.bin", Medio::fichero, false, true},     {"vacio.txt", Medio::fichero, true, true},
    {"fichmem.bin", Medio::fichmem, false, false},  {"fichmem.txt", Medio::fichmem, true, false},
    {"trama.bin", Medio::trama, false, false},      {"trama_texto.bin", Medio::trama, true, false},
};

TEST(Dorado, CadaFicheroSeLeeConLosMismosValores) {
  const dorado::Dorado esperado = dorado::esperado();
  for (const Caso &k : kCasos) {
    SCOPED_TRACE(k.fixture);
    const Vivos antes = vivos();
    CapturaInformes informes;
    dorado::Dorado d;
    EXPECT_TRUE(lee(k, d));
    EXPECT_EQ("", diferencia(k.vacio ? dorado::Dorado{} : esperado, d));
    EXPECT_EQ(std::vector<std::string>{}, informes.expresiones());
    EXPECT_EQ(describe(antes), describe(vivos()));
  }
}

// The bytes the current build writes for the record, by medium.
std::string escribe_fichero(bool texto, bool vacio) {
  dorado::Dorado d = dorado::esperado();
  const std::string ruta = "dorado_escrito" + std::string(texto ? ".txt" : ".bin");
  lc_fichero *f = f_lc_fopen_u(wc(u16(ruta)), wc(texto ? u"w+t" : u"w+b"), "dorado", __LINE__);
  if (f == nullptr) return "(no se abre)";
  quibsave *c = texto ? quibsave_registra_texto_editable(f) : quibsave_registra_bin(f);
  if (!vacio) dorado::registra(c, d);
  EXPECT_TRUE(quibsave_libera(&c));
  EXPECT_TRUE(lc_fclose_al_final(f));
  return lee_fichero(ruta);
}

std::string escribe_fichmem(bool texto) {
  dorado::Dorado d = dorado::esperado();
  quibsave *c = texto ? quibsave_fichmem_texto_para_escritura() : quibsave_fichmem_para_escritura();
  dorado::registra(c, d);
  fichmem *fm = quibsave_cierra_fichmem_para_escritura(&c);
  std::string r(reinterpret_cast<const char *>(fichmem_datos(fm)), fichmem_longitud(fm));
  fichmem_destruye(&fm);
  return r;
}

std::string envia(const std::string &contenido) {
  Conexion x = conecta();
  std::thread emisor([&] {
    fichmem *fm = fichmem_crea_de_bytes(contenido.data(), static_cast<uint32_t>(contenido.size()));
    EXPECT_TRUE(fichsock_graba_a_socket(fm, x.sb()));
    fichmem_destruye(&fm);
    cierra_socket(x.b);
  });
  std::string r = lee_hasta_el_cierre(x.a);
  emisor.join();
  cierra_socket(x.a);
  return r;
}

TEST(Dorado, ElEscritorBinarioReproduceCadaByte) {
  CapturaInformes informes;
  const std::string bin = escribe_fichmem(false);
  // EXPECT_TRUE, not EXPECT_EQ: a failure would print 23 KB of bytes.
  EXPECT_TRUE(escribe_fichero(false, false) == fixture("registro.bin"));
  EXPECT_TRUE(escribe_fichero(false, true) == fixture("vacio.bin"));
  EXPECT_TRUE(bin == fixture("fichmem.bin"));
  EXPECT_TRUE(envia(bin) == fixture("trama.bin"));
  EXPECT_EQ(0u, informes.cuantos());
}

// The text writer may now spell values otherwise than the release did;
// what it writes must still read back to the same values.
TEST(Dorado, ElTextoDeHoySeLeeConLosMismosValores) {
  CapturaInformes informes;
  const dorado::Dorado esperado = dorado::esperado();
  for (const std::string &texto : {escribe_fichero(true, false), escribe_fichmem(true)}) {
    fichmem *fm = fichmem_crea_de_bytes(texto.data(), static_cast<uint32_t>(texto.size()));
    quibsave *c = quibsave_fichmem_texto_para_lectura(fm);
    dorado::Dorado d;
    dorado::registra(c, d);
    EXPECT_TRUE(quibsave_cierra_fichmem_para_lectura_al_final(&c));
    fichmem_destruye(&fm);
    EXPECT_EQ("", diferencia(esperado, d));
  }
  EXPECT_EQ(0u, informes.cuantos());
}

}  // namespace
}  // namespace prueba
