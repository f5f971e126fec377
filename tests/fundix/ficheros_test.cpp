// ficheros_test.cpp - fundix over real files of quibio: the file holds
// exactly the memory-file encoding, a binary read leaves the bytes after
// its record for the closing at the end, and a record in error never
// replaces the old file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fundix.h"
#include "quibio.h"
#include "registro_prueba.h"
#include "soporte.h"

namespace prueba {
namespace {

lc_fichero *abre(const std::string &nombre, const char16_t *modo) {
  std::u16string n = u16(nombre);
  return f_lc_fopen_u(wc(n), reinterpret_cast<const qb_wchar *>(modo), "prueba", __LINE__);
}

// Writes r through a file context; the results of the release and close.
std::pair<bool, bool> graba(const std::string &nombre, Registro &r, bool texto,
                            bool falla = false) {
  lc_fichero *f = abre(nombre, texto ? u"w+t" : u"w+b");
  quibsave *c = texto ? quibsave_registra_texto_editable(f) : quibsave_registra_bin(f);
  registra(c, r);
  if (falla) quibsave_marca_error(c, "a medias");
  bool liberado = quibsave_libera(&c);
  EXPECT_EQ(nullptr, c);
  return {liberado, lc_fclose_al_final(f) != 0};
}

TEST(Ficheros, ElFicheroGuardaLaCodificacionDeMemoria) {
  Vivos antes = vivos();
  for (bool texto : {false, true}) {
    SCOPED_TRACE(texto ? "texto" : "binario");
    Ejemplo e;
    const std::string nombre = texto ? "fundix_registro.txt" : "fundix_registro.bin";
    CapturaInformes informes;
    EXPECT_EQ(std::make_pair(true, true), graba(nombre, e.r, texto));
    fichmem *fm = escribe(e.r, texto);
    EXPECT_EQ(contenido(fm), lee_fichero(nombre));
    fichmem_destruye(&fm);

    lc_fichero *f = abre(nombre, texto ? u"rt" : u"rb");
    quibsave *c = texto ? quibsave_registra_texto_editable(f) : quibsave_registra_bin(f);
    EXPECT_TRUE(quibsave_es_lectura(c));
    Registro r;
    r.leido = true;
    registra(c, r);
    espera_iguales(e.r, r);
    EXPECT_TRUE(quibsave_libera(&c));
    EXPECT_TRUE(lc_fclose_al_final(f));
    EXPECT_EQ(0u, informes.cuantos());
  }
  EXPECT_EQ(describe(antes), describe(vivos()));
}

// The binary context reads its record only: what follows is left for the
// closing at the end to report; the plain closing does not look.
TEST(Ficheros, LoQueSigueAlRegistroQuedaSinLeer) {
  Ejemplo e;
  graba("fundix_cola.bin", e.r, false);
  escribe_fichero("fundix_cola.bin", lee_fichero("fundix_cola.bin") + "cola");
  for (bool al_final : {true, false}) {
    CapturaInformes informes;
    lc_fichero *f = abre("fundix_cola.bin", u"rb");
    quibsave *c = quibsave_registra_bin(f);
    Registro r;
    r.leido = true;
    registra(c, r);
    EXPECT_EQ(4u, lc_bytes_restantes(f));
    EXPECT_TRUE(quibsave_libera(&c));
    EXPECT_EQ(!al_final, (al_final ? lc_fclose_al_final(f) : lc_fclose(f)) != 0);
    EXPECT_EQ(al_final ? 1u : 0u, informes.cuantos());
  }
}

TEST(Ficheros, UnRegistroConErrorNoReemplazaElFichero) {
  for (bool texto : {false, true}) {
    escribe_fichero("fundix_viejo.dat", "contenido viejo");
    Ejemplo e;
    CapturaInformes informes;
    auto [liberado, cerrado] = graba("fundix_viejo.dat", e.r, texto, true);
    EXPECT_FALSE(liberado);
    (void)cerrado;
    EXPECT_EQ("contenido viejo", lee_fichero("fundix_viejo.dat"));
    EXPECT_LE(1u, informes.cuantos());
  }
}

TEST(Ficheros, TextoConFinesDeLineaCRLF) {
  std::string t = kTextoEjemplo, crlf;
  for (char ch : t) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  escribe_fichero("fundix_crlf.txt", crlf);
  CapturaInformes informes;
  lc_fichero *f = abre("fundix_crlf.txt", u"rt");
  quibsave *c = quibsave_registra_texto_editable(f);
  Registro r;
  r.leido = true;
  registra(c, r);
  Ejemplo e;
  espera_iguales(e.r, r);
  EXPECT_TRUE(quibsave_libera(&c));
  EXPECT_TRUE(lc_fclose_al_final(f));
  EXPECT_EQ(0u, informes.cuantos());
}

TEST(Ficheros, FicheroVacioOCortado) {
  for (const char *bytes : {"", "QBSV\x01"}) {
    escribe_fichero("fundix_corto.bin", bytes);
    CapturaInformes informes;
    lc_fichero *f = abre("fundix_corto.bin", u"rb");
    quibsave *c = quibsave_registra_bin(f);
    EXPECT_TRUE(quibsave_en_error(c));
    EXPECT_FALSE(quibsave_libera(&c));
    lc_fclose(f);
    ASSERT_EQ(1u, informes.cuantos());
    EXPECT_NE(std::string::npos, informes.informes()[0].expresion.find("truncado"));
  }
}

// A text file that does not end where its size at opening says.  One that
// grew after it was opened is read no further than its size and a byte,
// and refused with one report that says so: the context in error, the
// release and the closing at the end failing without a second report.
// One cut short while it is read is read as the bytes that are there: the
// field that is missing is the one report.  Nothing is left alive.
TEST(Ficheros, UnTextoQueNoTerminaDondeDiceSuTamano) {
  Ejemplo e;
  fichmem *fm = escribe(e.r, true);
  const std::string texto = contenido(fm);
  fichmem_destruye(&fm);
  // Where the second half of the lines starts.
  const size_t mitad = texto.find('\n', texto.size() / 2) + 1;
  struct Caso {
    const char *que;
    bool crece;           // grows after opening; else is cut at mitad
    const char *informe;  // how the one report begins
  };
  const Caso casos[] = {
      {"grown by 100 KiB after opening", true,
       "fundix: el fichero de texto editable no termina donde dice su tamanyo: se esperaban "},
      {"cut in half after opening", false, "fundix: fin del texto tras la linea "},
  };
  const std::string nombre = "fundix_no_termina.txt";
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.que);
    escribe_fichero(nombre, texto);
    Vivos antes = vivos();
    CapturaInformes informes;
    lc_fichero *f = abre(nombre, u"rt");
    if (c.crece) {
      std::ofstream(nombre, std::ios::binary | std::ios::app) << std::string(100 * 1024, '#');
    } else {
      std::filesystem::resize_file(nombre, mitad);
    }
    quibsave *ctx = quibsave_registra_texto_editable(f);
    {
      Registro r;
      r.leido = true;
      registra(ctx, r);
    }
    EXPECT_TRUE(quibsave_en_error(ctx));
    EXPECT_FALSE(quibsave_libera(&ctx));
    EXPECT_FALSE(lc_fclose_al_final(f));
    ASSERT_EQ(1u, informes.cuantos()) << ::testing::PrintToString(informes.expresiones());
    EXPECT_EQ(0u, informes.informes()[0].expresion.find(c.informe))
        << informes.informes()[0].expresion;
    if (c.crece) {
      EXPECT_NE(std::string::npos,
                informes.informes()[0].expresion.find(std::to_string(texto.size()) + " bytes"));
    }
    EXPECT_EQ(describe(antes), describe(vivos()));
  }
}

// A bad binary record in a file that grew by 1 MiB after it was opened:
// one report, and what is left of the file is dropped no further than its
// size at opening and a block past it, so an endless source is not
// drained; the rest is still there to read.
TEST(Ficheros, UnRegistroMaloNoSeDescartaMasAllaDeSuTamano) {
  const std::string nombre = "fundix_malo_creciente.bin";
  escribe_fichero(nombre, "NOPE" + std::string(12, '\0'));
  Vivos antes = vivos();
  CapturaInformes informes;
  lc_fichero *f = abre(nombre, u"rb");
  constexpr uint32_t kMiB = 1024 * 1024;
  std::ofstream(nombre, std::ios::binary | std::ios::app) << std::string(kMiB, 'x');
  quibsave *ctx = quibsave_registra_bin(f);
  EXPECT_TRUE(quibsave_en_error(ctx));
  EXPECT_FALSE(quibsave_libera(&ctx));
  std::string resto(kMiB, '\0');
  const uint32_t quedan = lc_fread(f, resto.data(), kMiB);
  EXPECT_LT(kMiB - 2 * 64 * 1024, quedan) << "only " << quedan << " bytes were left unread";
  EXPECT_FALSE(lc_fclose_al_final(f));
  ASSERT_EQ(1u, informes.cuantos()) << ::testing::PrintToString(informes.expresiones());
  EXPECT_EQ(0u, informes.informes()[0].expresion.find("fundix: no es un registro binario"));
  EXPECT_EQ(describe(antes), describe(vivos()));
}

#if defined(__linux__)
// /proc/self/pagemap, a regular file of size 0 that reads on for hundreds
// of GiB: refused at once with one report, as editable text (it does not
// end where its size says) and as binary (not a record; the rest of it is
// not drained), and nothing is left alive.
TEST(Ficheros, UnaFuenteSinFinSeRechazaEnseguida) {
  struct Caso {
    const char *que;
    bool texto;
    const char *informe;  // how the one report begins
  };
  const Caso casos[] = {
      {"editable text", true,
       "fundix: el fichero de texto editable no termina donde dice su tamanyo: se esperaban 0 "
       "bytes y hay mas"},
      {"binary", false, "fundix: no es un registro binario"},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.que);
    Vivos antes = vivos();
    CapturaInformes informes;
    lc_fichero *f = abre("/proc/self/pagemap", c.texto ? u"rt" : u"rb");
    ASSERT_NE(nullptr, f);
    quibsave *ctx = c.texto ? quibsave_registra_texto_editable(f) : quibsave_registra_bin(f);
    {
      Registro r;
      r.leido = true;
      registra(ctx, r);
    }
    EXPECT_FALSE(quibsave_libera(&ctx));
    EXPECT_FALSE(lc_fclose_al_final(f));
    ASSERT_EQ(1u, informes.cuantos()) << ::testing::PrintToString(informes.expresiones());
    EXPECT_EQ(0u, informes.informes()[0].expresion.find(c.informe))
        << informes.informes()[0].expresion;
    EXPECT_EQ(describe(antes), describe(vivos()));
  }
}
#endif

}  // namespace
}  // namespace prueba
