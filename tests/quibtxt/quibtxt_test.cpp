// Text writers: line tracking, LF and CR LF output, memory read-back,
// file output across blocks, bad input and write errors at closing.
#include "quibtxt.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "qbassert.h"
#include "sistema.h"
#include "soporte.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

using prueba::CapturaInformes;
namespace fs = std::filesystem;

namespace {

// One step of a script: 'L' ctxt_escr_string, 'I' the inline writer,
// 'F' ctxt_escr_fin_linea.
struct Paso {
  char op;
  const char *texto;
};

// Plays the steps in order and leaves the writer open, so the caller can still read its state and
// text before closing it.
void ejecuta(ctxt_escritor *e, const std::vector<Paso> &pasos) {
  for (const Paso &p : pasos) {
    switch (p.op) {
      case 'L':
        ctxt_escr_string(p.texto, e);
        break;
      case 'I':
        ctxt_escr_string_sin_salto_de_linea(p.texto, e);
        break;
      // Any letter other than 'L' and 'I' ends the line. The step's text is not read here, which
      // is why the tables give it nullptr.
      default:
        ctxt_escr_fin_linea(e);
        break;
    }
  }
}

// Runs one script on a fresh memory writer and returns its text. Whether the line is open goes out
// through abierta, asked before the closing because that sets the writer to NULL.
std::string en_memoria(qb_logico crlf, const std::vector<Paso> &pasos, qb_logico *abierta) {
  ctxt_escritor *e = ctxt_crea_en_memoria(crlf);
  ejecuta(e, pasos);
  *abierta = ctxt_linea_abierta(e);
  uint32_t n = 0;
  const char *texto = ctxt_texto_memoria(e, &n);
  // Copied by length while the writer is still open, so the result does not depend on how long the
  // writer keeps its own text.
  std::string r(texto, n);
  EXPECT_EQ(ctxt_cierra(&e), CIERTO);
  EXPECT_EQ(e, nullptr);
  return r;
}

// Builds the text expected from num numbered lines, each followed by final: 2 and '\n' give "linea
// 0 de muchas\nlinea 1 de muchas\n". The wording must match what the tests below write.
std::string lineas_largas(int num, char final) {
  std::string r;
  for (int i = 0; i < num; ++i) r += "linea " + std::to_string(i) + " de muchas" + final;
  return r;
}

}  // namespace

TEST(Quibtxt, LineasEnMemoria) {
  // With CR LF on, an LF gains a CR only if the byte before it is not one already, even when that
  // byte came from an earlier call: "a\r" then "\nb" gives "a\r\nb\r\n". An inline empty text
  // writes no bytes but still opens the line.
  const struct {
    std::vector<Paso> pasos;
    qb_logico crlf;
    const char *esperado;
    qb_logico abierta;
  } casos[] = {
      {{}, FALSO, "", FALSO},
      {{{'L', "a"}, {'L', "b"}}, FALSO, "a\nb\n", FALSO},
      {{{'I', "a"}, {'I', "b"}, {'F', nullptr}}, FALSO, "ab\n", FALSO},
      {{{'L', "a"}, {'F', nullptr}}, FALSO, "a\n\n", FALSO},
      {{{'F', nullptr}, {'F', nullptr}}, FALSO, "\n\n", FALSO},
      {{{'I', "a"}, {'L', "b"}}, FALSO, "ab\n", FALSO},
      {{{'L', "a"}, {'I', "b"}}, FALSO, "a\nb", CIERTO},
      {{{'I', ""}}, FALSO, "", CIERTO},
      {{{'L', ""}}, FALSO, "\n", FALSO},
      {{{'L', "x\r\ny"}, {'L', "z\n"}}, FALSO, "x\r\ny\nz\n\n", FALSO},
      {{{'L', "a"}, {'I', "b"}, {'F', nullptr}, {'F', nullptr}}, CIERTO, "a\r\nb\r\n\r\n", FALSO},
      {{{'L', "x\ny"}}, CIERTO, "x\r\ny\r\n", FALSO},
      {{{'L', "x\r\ny"}}, CIERTO, "x\r\ny\r\n", FALSO},
      {{{'I', "a\r"}, {'L', "\nb"}}, CIERTO, "a\r\nb\r\n", FALSO},
      {{{'L', "a\r"}}, CIERTO, "a\r\n", FALSO},
      {{{'L', "\n\n"}}, CIERTO, "\r\n\r\n\r\n", FALSO},
      {{{'I', "\r"}, {'I', "\r"}}, CIERTO, "\r\r", CIERTO},
      {{{'L', "a"}}, 2, "a\n", FALSO},  // only 1 asks for CR LF
  };
  int i = 0;
  for (const auto &c : casos) {
    // Starts at a value that no row expects, so an answer that was never stored would show.
    qb_logico abierta = 9;
    EXPECT_EQ(en_memoria(c.crlf, c.pasos, &abierta), c.esperado) << "case " << i;
    EXPECT_EQ(abierta, c.abierta) << "case " << i;
    ++i;
  }
}

TEST(Quibtxt, TextoDeMemoriaCreceYSeLee) {
  ctxt_escritor *e = ctxt_crea_en_memoria(FALSO);
  EXPECT_STREQ(ctxt_texto_memoria(e, nullptr), "");
  std::string esperado = lineas_largas(50000, '\n');
  // Adds up to 1088890 bytes, so the text has to grow many times over while keeping what it holds.
  for (int i = 0; i < 50000; ++i) {
    ctxt_escr_string(("linea " + std::to_string(i) + " de muchas").c_str(), e);
  }
  uint32_t n = 0;
  const char *texto = ctxt_texto_memoria(e, &n);
  ASSERT_EQ(n, esperado.size());
  EXPECT_EQ(std::string(texto), esperado);  // NUL-terminated at n
  EXPECT_EQ(ctxt_sin_error(e), CIERTO);
  EXPECT_EQ(ctxt_cierra(&e), CIERTO);
}

TEST(Quibtxt, FicheroAtraviesaBloques) {
  std::string ruta = prueba::carpeta_generada("quibtxt") + "/bloques.txt";
  prueba::escribe_fichero(ruta, std::string(300000, 'z'));  // replaced, not appended to
  // The second pass replaces the LF file of the first and expects 20001 bytes more, one CR for
  // each line end: 628894 become 648895.
  for (qb_logico crlf : {FALSO, CIERTO}) {
    ctxt_escritor *e = ctxt_crea_en_fichero(ruta.c_str(), crlf);
    ASSERT_NE(e, nullptr);
    // A file writer has no text to read back. It is used further, so asking must not disturb its
    // output.
    EXPECT_EQ(ctxt_texto_memoria(e, nullptr), nullptr);
    for (int i = 0; i < 20000; ++i) {
      ctxt_escr_string(("linea " + std::to_string(i) + " de muchas").c_str(), e);
    }
    std::string grande(200000, 'g');  // larger than a block on its own
    ctxt_escr_string_sin_salto_de_linea(grande.c_str(), e);
    ctxt_escr_fin_linea(e);
    // Left without a line end, to show that closing does not add one.
    ctxt_escr_string_sin_salto_de_linea("fin", e);
    EXPECT_EQ(ctxt_cierra(&e), CIERTO);
    const char *fin = crlf ? "\r\n" : "\n";
    std::string esperado = lineas_largas(20000, '\n') + grande + "\n" + "fin";
    if (crlf) {
      // The expected text holds no CR yet, so every LF can be turned into the pair without a
      // second look.
      std::string con_cr;
      for (char c : esperado) con_cr += c == '\n' ? std::string(fin) : std::string(1, c);
      esperado = con_cr;
    }
    EXPECT_EQ(prueba::lee_fichero(ruta), esperado) << "crlf " << crlf;
  }
}

TEST(Quibtxt, EntradasMalasSeInforman) {
  CapturaInformes captura;
  ctxt_escritor *nulo = nullptr;
  ctxt_escr_string("a", nullptr);
  ctxt_escr_string_sin_salto_de_linea("a", nullptr);
  ctxt_escr_fin_linea(nullptr);
  // Not zero beforehand, so the 0 expected below must have been written by the failing call.
  uint32_t n = 7;
  EXPECT_EQ(ctxt_texto_memoria(nullptr, &n), nullptr);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(ctxt_sin_error(nullptr), FALSO);
  EXPECT_EQ(ctxt_linea_abierta(nullptr), FALSO);
  EXPECT_EQ(ctxt_cierra(nullptr), FALSO);
  EXPECT_EQ(ctxt_cierra(&nulo), FALSO);
  EXPECT_EQ(ctxt_crea_en_fichero(nullptr, FALSO), nullptr);
  // One report for each of the nine calls above; a NULL variable and a variable holding NULL both
  // count.
  EXPECT_EQ(captura.cuantos(), 9u);

  // A NULL text writes nothing, not even the line end, and leaves the
  // line as it was.
  captura.limpia();
  // The open "a" is joined by "b" to give "ab\n". Had the NULL text ended the line, the result
  // would be "a\nb\n".
  ctxt_escritor *e = ctxt_crea_en_memoria(FALSO);
  ctxt_escr_string_sin_salto_de_linea("a", e);
  ctxt_escr_string(nullptr, e);
  EXPECT_EQ(ctxt_linea_abierta(e), CIERTO);
  ctxt_escr_string_sin_salto_de_linea(nullptr, e);
  ctxt_escr_string("b", e);
  EXPECT_STREQ(ctxt_texto_memoria(e, nullptr), "ab\n");
  EXPECT_EQ(ctxt_cierra(&e), CIERTO);
  EXPECT_EQ(captura.cuantos(), 2u);
  for (const auto &i : captura.informes()) EXPECT_EQ(i.ubicacion, "quibtxt");
}

// A file that cannot be created is reported once, with the system's
// reason after the expression, as errno gives it: a missing folder, and a
// name that is a folder.
TEST(Quibtxt, FicheroQueNoSePuedeCrear) {
  std::filesystem::path carpeta = prueba::carpeta_generada("quibtxt") + "/quitada";
  std::filesystem::create_directories(carpeta);
  std::filesystem::remove_all(carpeta);
  std::filesystem::path es_carpeta = prueba::carpeta_generada("quibtxt") + "/es_carpeta";
  std::filesystem::create_directories(es_carpeta);
  // A folder is refused as quibio refuses it, on both systems.
  const int error_carpeta = EISDIR;
  struct Caso {
    std::string ruta;
    int error;
  };
  for (const Caso &caso : {Caso{(carpeta / "salida.txt").string(), ENOENT},
                           Caso{es_carpeta.string(), error_carpeta}}) {
    CapturaInformes captura;
    EXPECT_EQ(ctxt_crea_en_fichero(caso.ruta.c_str(), FALSO), nullptr);
    auto informes = captura.informes();
    ASSERT_EQ(informes.size(), 1u) << caso.ruta;
    EXPECT_EQ(informes[0].expresion,
              "fopen(\"" + caso.ruta + "\", \"wb\") != NULL: " + std::strerror(caso.error));
    EXPECT_EQ(informes[0].ubicacion, "quibtxt");
  }
}

#if !defined(_WIN32)
// Linux: a name whose bytes are not UTF-8 would name another file than
// the one meant; it is refused as quibio refuses it, nothing is created,
// and a FIFO (no regular file) is refused without waiting for a reader.
// (On Windows narrow names are in the ANSI code page, where every byte
// is a character.)
TEST(Quibtxt, LosNombresQueQuibioRechazaSeRechazan) {
  const std::string dir = prueba::carpeta_generada("quibtxt") + "/rechazados";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string fifo = dir + "/fifo.h";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string ruta;
    const char *motivo;  // in the report
  } casos[] = {
      {dir + "/\xFF\xFE.h", "U+FFFD"},
      {fifo, "no es un fichero normal"},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.ruta);
    CapturaInformes captura;
    EXPECT_EQ(ctxt_crea_en_fichero(c.ruta.c_str(), FALSO), nullptr);
    auto informes = captura.informes();
    ASSERT_EQ(informes.size(), 1u);
    EXPECT_EQ(informes[0].expresion.rfind("fopen(\"" + c.ruta + "\", \"wb\") != NULL: ", 0), 0u);
    EXPECT_NE(informes[0].expresion.find(c.motivo), std::string::npos) << informes[0].expresion;
  }
  EXPECT_EQ(prueba::ficheros_en(dir), std::vector<std::string>{"fifo.h"});
}
#endif

// A step of the file writer that fails, through quibtxt's table of system
// methods: the error is kept, reported once at the closing, the closing
// says 0, the old file stays as it was and no temporary is left.
namespace sistema = zundra_sistema;

bool escritura_que_falla(sistema::Abierto &, const void *, size_t, std::string &motivo) {
  motivo = "no queda sitio";
  return false;
}

bool vaciado_que_falla(sistema::Abierto &, std::string &motivo) {
  motivo = "no queda sitio";
  return false;
}

TEST(Quibtxt, UnFalloDejaElViejoEntero) {
  auto *tabla = static_cast<sistema::Metodos *>(ctxt_nousar_sistema());
  const sistema::Metodos propios = *tabla;
  const fs::path dir = prueba::carpeta_nueva("quibtxt_fallos");
  const std::string nombre = (dir / "viejo.h").string();
  const struct {
    const char *paso;
    int lineas;  // 1: the one block goes at the closing; many: a block fails on the way
    void (*rompe)(sistema::Metodos &);
  } casos[] = {
      {"write, at the closing", 1, [](sistema::Metodos &m) { m.escribe = escritura_que_falla; }},
      {"write, on the way", 100000, [](sistema::Metodos &m) { m.escribe = escritura_que_falla; }},
      {"flush", 1, [](sistema::Metodos &m) { m.vacia_a_disco = vaciado_que_falla; }},
      {"rename", 1, [](sistema::Metodos &m) { m.reemplaza = vaciado_que_falla; }},
  };
  CapturaInformes captura;
  for (const auto &c : casos) {
    SCOPED_TRACE(c.paso);
    {
      std::ofstream viejo(nombre, std::ios::binary | std::ios::trunc);
      viejo << "el viejo\n";
    }
    c.rompe(*tabla);
    ctxt_escritor *e = ctxt_crea_en_fichero(nombre.c_str(), FALSO);
    ASSERT_NE(e, nullptr);
    for (int i = 0; i < c.lineas; ++i) ctxt_escr_string("una linea que no llega", e);
    if (c.lineas > 1) {
      EXPECT_EQ(ctxt_sin_error(e), FALSO);  // a block has failed by now
    }
    EXPECT_EQ(captura.cuantos(), 0u);
    EXPECT_EQ(ctxt_cierra(&e), FALSO);
    *tabla = propios;
    EXPECT_EQ(e, nullptr);
    auto informes = captura.informes();
    ASSERT_EQ(informes.size(), 1u);
    EXPECT_EQ(informes[0].expresion, "escritura completa de \"" + nombre + "\"");
    captura.limpia();
    std::ifstream f(nombre, std::ios::binary);
    std::string t((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(t, "el viejo\n");
    size_t ficheros = 0;
    for (const auto &x : fs::directory_iterator(dir)) ficheros += x.is_regular_file() ? 1 : 0;
    EXPECT_EQ(ficheros, 1u) << "a temporary was left";
  }
}
