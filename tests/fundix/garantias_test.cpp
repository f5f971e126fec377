// garantias_test.cpp - what fundix promises about whole records: a write
// that its reader would refuse fails (one report, the old file as it was,
// no temporary, a failed memory file that no reader takes and no socket
// sends), and a read closed at the end takes exactly one record and
// reports whatever follows it, once, in the same words for every medium.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "fundix.h"
#include "quibio.h"
#include "red_prueba.h"
#include "registro_prueba.h"
#include "soporte.h"

namespace prueba {
namespace {

namespace fs = std::filesystem;

// The name is converted into a named local because the open call is handed its characters, so they
// have to live until that call returns.
lc_fichero *abre(const std::string &nombre, const char16_t *modo) {
  std::u16string n = u16(nombre);
  return f_lc_fopen_u(wc(n), reinterpret_cast<const qb_wchar *>(modo), "prueba", __LINE__);
}

// Puts each report on its own line, so that a failed count shows the texts of the reports and not
// just how many there were.
std::string junta(const std::vector<std::string> &textos) {
  std::string r;
  for (const std::string &t : textos) r += t + "\n";
  return r;
}

// ---- writes that the reader would refuse --------------------------------

struct MalUso {
  const char *que;
  // Makes only the misuse itself on a writing context. It neither releases nor closes the context,
  // which is left to the test, so one entry serves files and memory files alike.
  std::function<void(quibsave *)> graba;
  const char *informe;  // a piece of the one report
};

// Each entry has to cause exactly one report containing its `informe`, in binary and in text,
// since both tests below run the whole table both ways. An entry that set off two errors would
// fail them.
const MalUso kMalUsos[] = {
    {"elementos sin campos",
     [](quibsave *c) {
       uint32_t n = 3;
       quibsave_secuencia(c, "p", &n);
       quibsave_fin_secuencia(c);
     },
     "secuencia 'p': anuncia 3 elementos y se registraron 0 campos"},
    {"cuenta mayor que los elementos",
     [](quibsave *c) {
       // Two elements announced but a single field registered: with at least one field per
       // element, 1 field cannot fill 2 elements.
       uint32_t n = 2;
       int32_t x = 1;
       quibsave_secuencia(c, "p", &n);
       quibsave_int32(c, "x", &x);
       quibsave_fin_secuencia(c);
     },
     "anuncia 2 elementos y se registraron 1 campos"},
    {"cuenta 0 con elementos",
     [](quibsave *c) {
       uint32_t n = 0;
       int32_t x = 1;
       quibsave_secuencia(c, "p", &n);
       quibsave_int32(c, "x", &x);
       quibsave_fin_secuencia(c);
     },
     "anuncia 0 elementos y se registraron 1 campos"},
    {"secuencia anidada con la cuenta mal",
     [](quibsave *c) {
       // Only the inner count is wrong: `dentro` announces 2 and gets 1 field, while `fuera`
       // announces 1 and holds one nested sequence. The expected piece names `dentro`, so blaming
       // the outer sequence would fail.
       uint32_t uno = 1, dos = 2;
       int32_t x = 1;
       quibsave_secuencia(c, "fuera", &uno);
       quibsave_secuencia(c, "dentro", &dos);
       quibsave_int32(c, "x", &x);
       quibsave_fin_secuencia(c);
       quibsave_fin_secuencia(c);
     },
     "secuencia 'dentro'"},
    {"secuencia sin cerrar",
     [](quibsave *c) {
       // The count is right and only the end call is left out. The field that graba_con adds
       // afterwards therefore arrives with `p` still open.
       uint32_t n = 1;
       int32_t x = 1;
       quibsave_secuencia(c, "p", &n);
       quibsave_int32(c, "x", &x);
     },
     "sin cerrar"},
    {"fin sin secuencia", [](quibsave *c) { quibsave_fin_secuencia(c); }, "sin secuencia abierta"},
    {"nombre no valido",
     [](quibsave *c) {
       int32_t x = 1;
       quibsave_int32(c, "a b", &x);
     },
     "nombre de campo no valido"},
    {"valor nulo", [](quibsave *c) { quibsave_int32(c, "x", nullptr); }, "(valor) != NULL"},
    {"bloque nulo con longitud",
     [](quibsave *c) {
       // A null pointer together with a length of 4 is the contradiction being tested; the length
       // must stay above 0 for the entry to mean anything.
       void *p = nullptr;
       uint32_t n = 4;
       quibsave_bytes(c, "b", &p, &n);
     },
     "(datos) != NULL"},
    {"marcado por la llamada", [](quibsave *c) { quibsave_marca_error(c, "a medias"); },
     "a medias"},
};

// Good fields first, then the misuse, then more fields.
void graba_con(quibsave *c, const MalUso &m) {
  // A valid field ahead of the misuse means the failure strikes a record already begun.
  // informes_de_cada_lector later asks for this same name, and must not get the 7 back.
  int32_t antes = 7;
  char *s = const_cast<char *>("texto");
  quibsave_int32(c, "antes", &antes);
  m.graba(c);
  // This call comes after the error, and the tests still expect one report in total, so calls on a
  // context in error have to stay silent.
  quibsave_cadena(c, "despues", &s);
}

// Runs every misuse against an existing file, in a folder of its own so that the listing shows
// anything left behind. The old file is written anew in each round, so no round depends on the one
// before.
TEST(Garantias, UnMalUsoNoReemplazaElFichero) {
  const std::string carpeta = "fundix_mal_uso";
  fs::remove_all(carpeta);
  fs::create_directory(carpeta);
  const std::string nombre = carpeta + "/registro.dat";
  // The length is given because the text holds a NUL, where the plain constructor would stop: 9 +
  // 1 + 5 + 2 = 17 bytes. The NUL and the CR LF would also show up any change made by text
  // handling.
  const std::string viejo = std::string("contenido\0viejo\r\n", 17);
  for (bool texto : {false, true}) {
    for (const MalUso &m : kMalUsos) {
      SCOPED_TRACE(std::string(m.que) + (texto ? " (texto)" : " (binario)"));
      escribe_fichero(nombre, viejo);
      // Counted before the file and context exist and compared after both are gone, so anything
      // the error path fails to free shows as a difference.
      Vivos antes = vivos();
      CapturaInformes informes;
      lc_fichero *f = abre(nombre, texto ? u"w+t" : u"w+b");
      quibsave *c = texto ? quibsave_registra_texto_editable(f) : quibsave_registra_bin(f);
      graba_con(c, m);
      // The release comes first and reports the failure; the close that follows must return false
      // too, so a caller that checks only the close still learns that the record was not saved.
      EXPECT_FALSE(quibsave_libera(&c));
      EXPECT_FALSE(lc_fclose_al_final(f));
      ASSERT_EQ(1u, informes.cuantos()) << junta(informes.expresiones());
      EXPECT_NE(std::string::npos, informes.informes()[0].expresion.find(m.informe))
          << informes.informes()[0].expresion;
      EXPECT_EQ(viejo, lee_fichero(nombre));
      // Exact equality with a single name: the old file is still there and no temporary lies
      // beside it.
      EXPECT_EQ(std::vector<std::string>{"registro.dat"}, ficheros_en(carpeta));
      EXPECT_EQ(describe(antes), describe(vivos()));
    }
  }
  fs::remove_all(carpeta);
}

// Reads a memory file with every reader and both closings: the report
// count of each.
std::vector<size_t> informes_de_cada_lector(const fichmem *fm, CapturaInformes &informes) {
  // The results come in loop order: binary with the plain closing, binary with the closing at the
  // end, then text with each of the two.
  std::vector<size_t> r;
  for (bool texto : {false, true}) {
    for (bool al_final : {false, true}) {
      // Cleared for each reader so that every count is its own. The reports of the last reader
      // stay in the capture, which is why the caller clears it again afterwards.
      informes.limpia();
      quibsave *c =
          texto ? quibsave_fichmem_texto_para_lectura(fm) : quibsave_fichmem_para_lectura(fm);
      // Starts at neither 0 nor the 7 that was written, so finding 0 proves that the failed read
      // set the variable and gave out nothing of the broken record.
      int32_t x = 5;
      quibsave_int32(c, "antes", &x);
      EXPECT_EQ(0, x);
      EXPECT_FALSE(al_final ? quibsave_cierra_fichmem_para_lectura_al_final(&c)
                            : quibsave_cierra_fichmem_para_lectura(&c));
      r.push_back(informes.cuantos());
    }
  }
  return r;
}

TEST(Garantias, UnMalUsoDaUnFicheroDeMemoriaFallido) {
  // One connection serves all the rounds, so a frame wrongly sent for a failed file would be the
  // next one received and would take the place of `bueno`.
  Conexion k = conecta();
  for (bool texto : {false, true}) {
    for (const MalUso &m : kMalUsos) {
      SCOPED_TRACE(std::string(m.que) + (texto ? " (texto)" : " (binario)"));
      CapturaInformes informes;
      quibsave *c =
          texto ? quibsave_fichmem_texto_para_escritura() : quibsave_fichmem_para_escritura();
      graba_con(c, m);
      fichmem *fm = quibsave_cierra_fichmem_para_escritura(&c);
      ASSERT_NE(nullptr, fm);
      ASSERT_EQ(1u, informes.cuantos());
      EXPECT_TRUE(fichmem_fallido(fm));
      EXPECT_EQ(0u, fichmem_longitud(fm));
      // A failed memory file is not equal even to itself, so a comparison cannot mistake two
      // failures for two matching records.
      EXPECT_FALSE(fichmem_sonIguales(fm, fm));
      informes.limpia();
      EXPECT_EQ((std::vector<size_t>{1, 1, 1, 1}), informes_de_cada_lector(fm, informes));
      informes.limpia();
      // Not put on the wire: the next frame on the connection is the
      // good one sent after it.
      EXPECT_FALSE(fichsock_graba_a_socket(fm, k.sb()));
      // Refusing to send makes no second report: the failure was already reported when the record
      // was written.
      EXPECT_EQ(0u, informes.cuantos());
      fichmem *bueno = fichmem_de("bueno");
      EXPECT_TRUE(fichsock_graba_a_socket(bueno, k.sb()));
      fichmem *llegado = fichsock_lee_fichmem_de_socket(k.sa());
      ASSERT_NE(nullptr, llegado);
      EXPECT_EQ("bueno", contenido(llegado));
      fichmem_destruye(&llegado);
      fichmem_destruye(&bueno);
      fichmem_destruye(&fm);
    }
  }
  cierra_socket(k.a);
  cierra_socket(k.b);
}

// Elements of different shapes, each with at least one field, are no
// misuse: written, and read back by the same calls.
TEST(Garantias, ElementosDeFormaDistintaSeGrabanYSeLeen) {
  // The same calls write and read, so the two sides cannot drift apart. For {2, 0, 1} the elements
  // have 3, 1 and 2 fields: 6 fields under a count of 3, which is valid because the count is of
  // elements.
  auto registra_figuras = [](quibsave *c, std::vector<int32_t> &tipos) {
    uint32_t n = static_cast<uint32_t>(tipos.size());
    quibsave_secuencia(c, "figuras", &n);
    // On reading, `n` now holds the count from the record, and the vector must take that size
    // before the loop can visit its elements.
    if (quibsave_es_lectura(c)) tipos.resize(n);
    for (int32_t &t : tipos) {
      quibsave_int32(c, "tipo", &t);
      // When reading, `t` has just been filled in and decides how many `medida` fields follow, so
      // it has to be read before the inner loop. The value computed here only matters when
      // writing.
      double medida = t * 1.5;
      for (int32_t i = 0; i < t; ++i) quibsave_double(c, "medida", &medida);
    }
    quibsave_fin_secuencia(c);
  };
  for (bool texto : {false, true}) {
    CapturaInformes informes;
    std::vector<int32_t> tipos = {2, 0, 1};
    quibsave *c =
        texto ? quibsave_fichmem_texto_para_escritura() : quibsave_fichmem_para_escritura();
    registra_figuras(c, tipos);
    fichmem *fm = quibsave_cierra_fichmem_para_escritura(&c);
    EXPECT_FALSE(fichmem_fallido(fm));
    std::vector<int32_t> leidos;
    c = texto ? quibsave_fichmem_texto_para_lectura(fm) : quibsave_fichmem_para_lectura(fm);
    registra_figuras(c, leidos);
    EXPECT_TRUE(quibsave_cierra_fichmem_para_lectura_al_final(&c));
    EXPECT_EQ(tipos, leidos);
    EXPECT_EQ(0u, informes.cuantos());
    fichmem_destruye(&fm);
  }
}

// ---- what follows a record ------------------------------------------------

std::string codificado(Registro &r, bool texto) {
  fichmem *fm = escribe(r, texto);
  std::string b = contenido(fm);
  fichmem_destruye(&fm);
  return b;
}

// The binary encoding of one more field, as it would follow the record.
std::string campo_binario(uint8_t tipo, const std::string &nombre, const std::string &valor) {
  // The layout is the tag, one byte for the length of the name, the name, and the value already
  // encoded by the caller. For tag 3, `sobra` and 4 value bytes that makes 1 + 1 + 5 + 4 = 11
  // bytes. The name must be short enough for its length to fit in one byte.
  return std::string(1, static_cast<char>(tipo)) + static_cast<char>(nombre.size()) + nombre +
         valor;
}

// 1000 bytes of no pattern, none a CR (text mode would fold CR LF) and
// the first not a blank or '#', so that all of them are content.
std::string aleatorios() {
  std::string r(1000, '\0');
  // The fixed seed gives the same bytes on every run, so a failure can be repeated. The unsigned
  // product wraps by definition, and bits 16 to 23 of each state are kept.
  uint32_t x = 12345;
  for (char &ch : r) {
    x = x * 1103515245u + 12345u;
    ch = static_cast<char>(x >> 16);
    if (ch == '\r') ch = 'r';
  }
  r[0] = 'Z';
  return r;
}

struct Sobra {
  const char *que;
  std::string texto;    // after the editable-text record
  std::string binario;  // after the binary record
};

std::vector<Sobra> sobras() {
  // Strings with NUL bytes are built with an explicit length, or they would be cut at the first
  // one. The last binary value is a count of 2 and then 8 and 9, each as a little-endian 32-bit
  // number: 12 bytes.
  return {
      {"otro campo", "sobra = 1\n", campo_binario(3, "sobra", std::string("\1\0\0\0", 4))},
      {"llaves y basura", "}}} junk\n", "}}} junk\n"},
      {"un byte nulo", std::string(1, '\0'), std::string(1, '\0')},
      {"bytes al azar", aleatorios(), aleatorios()},
      {"la ultima linea repetida con otro valor", "enteros = [8, 9]\n",
       campo_binario(17, "enteros", std::string("\2\0\0\0\x08\0\0\0\x09\0\0\0", 12))},
  };
}

// Reads an Ejemplo through one medium: values, closing result, reports.
struct Medio {
  const char *que;
  bool texto;
  bool fichero;
};

struct Resultado {
  // The result of closing the file or memory file. The release of a file context is checked inside
  // lee_por and is not part of it.
  bool cierre;
  std::vector<std::string> informes;
};

// Reads the bytes with the calls of the test record through the chosen medium. It does not judge
// the closing or the reports, but hands them back, because what is right depends on what the
// caller put after the record.
Resultado lee_por(const Medio &m, const std::string &bytes, bool al_final) {
  Vivos antes = vivos();
  Resultado res;
  CapturaInformes informes;
  {
    // The inner block ends the life of `r` and `e` before the live objects are counted again, so
    // what they own is not taken for a leak.
    Registro r;
    r.leido = true;
    if (m.fichero) {
      const std::string nombre = m.texto ? "fundix_sobra.txt" : "fundix_sobra.bin";
      escribe_fichero(nombre, bytes);
      lc_fichero *f = abre(nombre, m.texto ? u"rt" : u"rb");
      quibsave *c = m.texto ? quibsave_registra_texto_editable(f) : quibsave_registra_bin(f);
      registra(c, r);
      // The release succeeds even with bytes left over: the record was read whole, and what
      // follows it concerns only the closing.
      EXPECT_TRUE(quibsave_libera(&c));
      res.cierre = (al_final ? lc_fclose_al_final(f) : lc_fclose(f)) != 0;
    } else {
      fichmem *fm = fichmem_de(bytes);
      quibsave *c =
          m.texto ? quibsave_fichmem_texto_para_lectura(fm) : quibsave_fichmem_para_lectura(fm);
      registra(c, r);
      res.cierre = (al_final ? quibsave_cierra_fichmem_para_lectura_al_final(&c)
                             : quibsave_cierra_fichmem_para_lectura(&c)) != 0;
      fichmem_destruye(&fm);
    }
    Ejemplo e;
    espera_iguales(e.r, r);  // the record itself is read whole in any case
  }
  res.informes = informes.expresiones();
  EXPECT_EQ(describe(antes), describe(vivos()));
  return res;
}

const Medio kMedios[] = {
    {"fichero de texto", true, true},
    {"fichero binario", false, true},
    {"fichero de memoria de texto", true, false},
    {"fichero de memoria binario", false, false},
};

// Crosses the four media with every leftover. The closing at the end has to fail with one report,
// while the plain closing of the same bytes succeeds in silence.
TEST(Garantias, LoQueSigueAlRegistroSeInformaUnaVez) {
  for (const Medio &m : kMedios) {
    Ejemplo e;
    const std::string registro = codificado(e.r, m.texto);
    for (const Sobra &s : sobras()) {
      SCOPED_TRACE(std::string(m.que) + ": " + s.que);
      const std::string &cola = m.texto ? s.texto : s.binario;
      Resultado res = lee_por(m, registro + cola, true);
      EXPECT_FALSE(res.cierre);
      ASSERT_EQ(1u, res.informes.size());
      // One wording: how many bytes, in what, from where.
      std::string esperado = (m.fichero ? "" : "fundix: ") + std::string("quedan ") +
                             std::to_string(cola.size()) + " bytes sin leer en " +
                             (m.fichero ? "\"" : "el fichero de memoria");
      EXPECT_EQ(0u, res.informes[0].find(esperado)) << res.informes[0];
      // Text positions are lines and binary ones are byte offsets from 0, so the record's size is
      // the offset of the first leftover byte. The 22 follows from the number of lines the example
      // record takes, and changes if a field is added to it.
      std::string desde =
          m.texto ? ", desde la linea 22" : ", desde el byte " + std::to_string(registro.size());
      // Checks that the report ends with the position, so that a longer number such as 220 would
      // not pass for 22.
      EXPECT_EQ(res.informes[0].size() - desde.size(), res.informes[0].rfind(desde))
          << res.informes[0];
      // The plain closings do not look.
      Resultado plano = lee_por(m, registro + cola, false);
      EXPECT_TRUE(plano.cierre);
      EXPECT_TRUE(plano.informes.empty());
    }
    // Blank and comment lines after a text record are not content.
    if (m.texto) {
      Resultado res = lee_por(m, registro + "\n# fin\n  \t\n", true);
      EXPECT_TRUE(res.cierre);
      EXPECT_TRUE(res.informes.empty());
    }
  }
}

// Fields that the callback did not read are left over too.
TEST(Garantias, CamposSinLeerSeInformanUnaVez) {
  for (const Medio &m : kMedios) {
    SCOPED_TRACE(m.que);
    Ejemplo e;
    const std::string registro = codificado(e.r, m.texto);
    // First a full read of the same bytes, which must close cleanly; the failure below is then due
    // only to the fields not asked for.
    Resultado res = lee_por(m, registro, true);
    EXPECT_TRUE(res.cierre);
    EXPECT_TRUE(res.informes.empty());
    CapturaInformes informes;
    int8_t i8 = 0;
    bool cierre;
    if (m.fichero) {
      const std::string nombre = m.texto ? "fundix_sobra.txt" : "fundix_sobra.bin";
      escribe_fichero(nombre, registro);
      lc_fichero *f = abre(nombre, m.texto ? u"rt" : u"rb");
      quibsave *c = m.texto ? quibsave_registra_texto_editable(f) : quibsave_registra_bin(f);
      quibsave_int8(c, "i8", &i8);
      // Stopping early is no error of the context, so the release succeeds and the closing alone
      // reports the rest.
      EXPECT_TRUE(quibsave_libera(&c));
      cierre = lc_fclose_al_final(f) != 0;
    } else {
      fichmem *fm = fichmem_de(registro);
      quibsave *c =
          m.texto ? quibsave_fichmem_texto_para_lectura(fm) : quibsave_fichmem_para_lectura(fm);
      quibsave_int8(c, "i8", &i8);
      cierre = quibsave_cierra_fichmem_para_lectura_al_final(&c) != 0;
      fichmem_destruye(&fm);
    }
    EXPECT_EQ(-8, i8);
    EXPECT_FALSE(cierre);
    ASSERT_EQ(1u, informes.cuantos());
    const std::string t = informes.expresiones()[0];
    EXPECT_NE(std::string::npos, t.find(m.texto ? "desde la linea 2" : "desde el byte 21")) << t;
  }
}

// A header whose length is short of the fields, or 0, with a checksum
// made for that length: the fields do not fit, reported once.
TEST(Garantias, CabeceraCortaConSumaValidaSeInformaUnaVez) {
  Ejemplo e;
  const std::string bueno = codificado(e.r, false);
  // Taking off 1 cuts into the last field, and taking off everything after the 16-byte header
  // declares a length of 0.
  for (uint32_t menos : {1u, static_cast<uint32_t>(bueno.size() - 16)}) {
    std::string b = bueno;
    uint32_t campos = static_cast<uint32_t>(b.size() - 16) - menos;
    // Bytes 8 to 11 hold the length of the fields, lowest byte first. It must be stored before the
    // checksum is computed, because the checksum covers it. The fields themselves stay in `b` at
    // full length.
    for (int i = 0; i < 4; ++i) b[8 + i] = static_cast<char>(campos >> (8 * i));
    // The checksum runs over the first 12 header bytes and then over the declared fields, skipping
    // bytes 12 to 15, where it is itself stored. Being valid for the short length, it leaves the
    // length as the only thing to report.
    uint32_t crc = quibio_crc32(0, b.data(), 12);
    crc = quibio_crc32(crc, b.data() + 16, campos);
    for (int i = 0; i < 4; ++i) b[12 + i] = static_cast<char>(crc >> (8 * i));
    for (bool fichero : {true, false}) {
      SCOPED_TRACE(std::to_string(menos) + (fichero ? " fichero" : " fichero de memoria"));
      CapturaInformes informes;
      Registro r;
      r.leido = true;
      bool cierre;
      if (fichero) {
        escribe_fichero("fundix_corta.bin", b);
        lc_fichero *f = abre("fundix_corta.bin", u"rb");
        quibsave *c = quibsave_registra_bin(f);
        registra(c, r);
        // Unlike with leftover bytes, the release fails here, because a field that does not fit
        // puts the context itself in error.
        EXPECT_FALSE(quibsave_libera(&c));
        cierre = lc_fclose_al_final(f) != 0;
      } else {
        fichmem *fm = fichmem_de(b);
        quibsave *c = quibsave_fichmem_para_lectura(fm);
        registra(c, r);
        cierre = quibsave_cierra_fichmem_para_lectura_al_final(&c) != 0;
        fichmem_destruye(&fm);
      }
      EXPECT_FALSE(cierre);
      // Release and closing both fail for the file, yet together they must leave a single report.
      EXPECT_EQ(1u, informes.cuantos());
    }
  }
}

}  // namespace
}  // namespace prueba
