// zreg_test.cpp - the record tool's subcommands, run in-process on each
// target: the golden records and the examples of docs/formatos.md shown as
// text exactly as the text writer writes them, written back to the same
// bytes with their binary form as the shape, damaged records reported as
// the library's reader reports them, comparisons, checksums and exit
// statuses.
#include "zreg.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>

#include "campos.h"
#include "dorado.h"
#include "quibio.h"
#include "registro_prueba.h"
#include "soporte.h"
#include "zundra.h"

namespace prueba {
namespace {

// A std::string rather than the bare macro, because the paths below are joined with + to plain
// char pointers.
const std::string kDorado = ZUNDRA_DORADO_DIR;

struct Resultado {
  int estado;
  std::string salida, errores;
};

// Runs zreg with argumentos; "-" reads entrada.
Resultado zreg(const std::vector<std::string> &argumentos, const std::string &entrada = "") {
  // Declared before the Entorno, which keeps pointers to r.salida and r.errores while the tool
  // runs.
  Resultado r{};
  zreg::Entorno e{[](const std::string &n, std::string *b) {
                    // Binary mode, so that no target translates line endings inside a record.
                    std::ifstream f(n, std::ios::binary);
                    // A false here is how the tool learns that a file cannot be read; the
                    // no_existe.bin case expects status 3 from it.
                    if (!f) return false;
                    std::ostringstream s;
                    s << f.rdbuf();
                    *b = s.str();
                    return true;
                  },
                  [&] { return entrada; },
                  [](const std::string &n, const std::string &b) {
                    escribe_fichero(n, b);
                    return true;
                  },
                  &r.salida, &r.errores};
  // The count of live objects is taken on both sides of the run, so each call to zreg in these
  // tests is a leak check too, the runs that end in an error included.
  const Vivos antes = vivos();
  r.estado = zreg::ejecuta(argumentos, e);
  EXPECT_EQ(describe(antes), describe(vivos())) << "nothing left alive";
  return r;
}

std::string dorado_fichero(const std::string &n) {
  return lee_fichero(kDorado + "/" + n);
}

// What the text writer writes for the golden record's calls.
std::string texto_dorado() {
  // The expected text comes from the library itself: the golden values go through the same
  // dorado::registra calls, with a text writer in place of a binary one. The bytes are copied into
  // r before the memory file is destroyed, since fichmem_datos points into it.
  dorado::Dorado d = dorado::esperado();
  quibsave *c = quibsave_fichmem_texto_para_escritura();
  dorado::registra(c, d);
  fichmem *fm = quibsave_cierra_fichmem_para_escritura(&c);
  std::string r(reinterpret_cast<const char *>(fichmem_datos(fm)), fichmem_longitud(fm));
  fichmem_destruye(&fm);
  return r;
}

TEST(Zreg, LosDoradosPasanDeUnaCodificacionALaOtra) {
  const std::string texto = texto_dorado();
  // Three wrappings of the same record, so one expected text serves all of them.
  for (const char *bin : {"registro.bin", "fichmem.bin", "trama.bin"}) {
    SCOPED_TRACE(bin);
    Resultado r = zreg({"muestra", kDorado + "/" + bin});
    EXPECT_EQ(0, r.estado) << r.errores;
    EXPECT_TRUE(r.salida == texto) << "binary to text, byte for byte";
    // Standard input too.
    EXPECT_TRUE(zreg({"muestra", "-"}, dorado_fichero(bin)).salida == texto);
  }
  EXPECT_EQ("", zreg({"muestra", kDorado + "/vacio.bin"}).salida);
  // Each row is a text and the binary that lends it the kinds of its fields. Names and kinds come
  // from the shape and values from the text, so the output must equal the shape's record when both
  // hold the same values.
  const struct {
    const char *texto, *forma;
  } kVueltas[] = {{"registro.txt", "registro.bin"},
                  {"fichmem.txt", "fichmem.bin"},
                  {"vacio.txt", "vacio.bin"},
                  {"trama_texto.bin", "trama.bin"}};
  for (const auto &v : kVueltas) {
    SCOPED_TRACE(v.texto);
    Resultado r = zreg({"escribe", "--forma", kDorado + "/" + v.forma, kDorado + "/" + v.texto});
    EXPECT_EQ(0, r.estado) << r.errores;
    // The frame's content is the memory file the golden frame carries.
    std::string esperado =
        dorado_fichero(v.forma == std::string("trama.bin") ? "fichmem.bin" : v.forma);
    // Compared inside EXPECT_TRUE, so a failure prints this message and not the bytes of the
    // record. The same is done for the other large or binary results.
    EXPECT_TRUE(r.salida == esperado) << "text to binary with the golden binary as shape";
  }
  // Today's text writes back to the golden bytes as well.
  EXPECT_TRUE(zreg({"escribe", "--forma", kDorado + "/registro.bin", "-"}, texto).salida ==
              dorado_fichero("registro.bin"));
}

// A damaged copy of the golden record, for the library and the tool to read.
struct Danyo {
  const char *que;
  // Receives a copy of the good record and the fields found in the undamaged one. The positions
  // hold because the copy still has the good layout when the damage is applied.
  std::function<void(std::string &, const zreg::Campos &)> aplica;
  bool recalcula_crc;  // so that the damage reaches the fields
};

// Copied with memcpy because a field can start at any offset, where reading through a uint32_t
// pointer could be misaligned. The caller must leave four bytes from i on; nothing is checked
// here. pon32 works the same way.
uint32_t le32(const std::string &b, size_t i) {
  uint32_t v;
  std::memcpy(&v, b.data() + i, 4);
  return v;
}

void pon32(std::string &b, size_t i, uint32_t v) {
  std::memcpy(b.data() + i, &v, 4);
}

// Gives the first field of that kind whose num is at least num_minimo. The result refers into cs,
// so cs must outlive it. With no match the test is marked as failed and a static empty field is
// returned, so the reference is still valid.
const zreg::Campo &primero(const zreg::Campos &cs, uint32_t tipo, uint32_t num_minimo) {
  for (const zreg::Campo &k : cs) {
    if (k.tipo == tipo && k.num >= num_minimo) return k;
  }
  static zreg::Campo nada;
  ADD_FAILURE() << "no field of kind " << tipo;
  return nada;
}

void *lee_dorado(quibsave *c) {
  // Static because its address is returned and used after the function ends. It is reset on each
  // call so that values from the previous damaged read do not stay in it.
  static dorado::Dorado d;
  d = dorado::Dorado{};
  dorado::registra(c, d);
  return &d;
}

TEST(Zreg, UnDoradoDanyadoSeInformaComoLoInformaLaBiblioteca) {
  const std::string bueno = dorado_fichero("registro.bin");
  // The fields are located once, on the good record, and reused for every damage. The ASSERT stops
  // the test if that walk fails, since the damages below need the positions.
  zreg::Campos campos;
  {
    fichmem *fm = fichmem_crea_de_bytes(bueno.data(), static_cast<uint32_t>(bueno.size()));
    quibsave *c = quibsave_fichmem_para_lectura(fm);
    ASSERT_TRUE(zreg::recorre(c, &campos));
    quibsave_cierra_fichmem_para_lectura_al_final(&c);
    fichmem_destruye(&fm);
  }
  // Offset of a field's value: two bytes and the name come before it. A field named p at byte 16
  // has its value at 16 + 2 + 1 = 19.
  auto valor = [](const zreg::Campo &k) { return k.posicion + 2 + k.nombre.size(); };
  const Danyo kDanyos[] = {
      {"a byte after the record", [](std::string &b, const zreg::Campos &) { b += '\0'; }, false},
      {"reserved bytes", [](std::string &b, const zreg::Campos &) { b[6] = 1; }, true},
      {"version", [](std::string &b, const zreg::Campos &) { b[4] = 2; }, true},
      {"checksum", [](std::string &b, const zreg::Campos &) { b[12] ^= 1; }, false},
      {"cut short", [](std::string &b, const zreg::Campos &) { b.resize(b.size() - 3); }, false},
      {"length", [](std::string &b, const zreg::Campos &) { pon32(b, 8, le32(b, 8) + 1); }, true},
      {"a NUL in a string",
       [&](std::string &b, const zreg::Campos &cs) {
         // The value starts with a four-byte length, so + 4 + 1 is the second character. Asking
         // primero for a num of at least 2 makes sure that there is one.
         b[valor(primero(cs, QUIBSAVE_CADENA, 2)) + 4 + 1] = 0;
       },
       true},
      {"a string longer than the fields",
       [&](std::string &b, const zreg::Campos &cs) {
         // Only the length is overwritten; the record keeps its size, so the string claims far
         // more bytes than are left.
         pon32(b, valor(primero(cs, QUIBSAVE_CADENA, 1)), 0x7FFFFFFF);
       },
       true},
      {"a sequence count past the bytes",
       [&](std::string &b, const zreg::Campos &cs) {
         pon32(b, valor(primero(cs, QUIBSAVE_SECUENCIA, 1)), 1000000);
       },
       true},
  };
  for (const Danyo &d : kDanyos) {
    SCOPED_TRACE(d.que);
    // A fresh copy each time, so damages do not add up.
    std::string b = bueno;
    d.aplica(b, campos);
    if (d.recalcula_crc) {
      // The checksum sits in bytes 12 to 15 and covers everything else: first the 12 bytes before
      // it, then, continuing from that value, the bytes from 16 to the end. The damages that ask
      // for this leave the size as it was, so the subtraction cannot wrap. Without the new sum the
      // reader would stop at the checksum and never reach the damaged field.
      uint32_t crc = quibio_crc32(0, b.data(), 12);
      crc = quibio_crc32(crc, b.data() + 16, static_cast<uint32_t>(b.size() - 16));
      pon32(b, 12, crc);
    }
    const std::string ruta = "zreg_danyado.bin";
    escribe_fichero(ruta, b);
    std::vector<std::string> biblioteca;
    {
      // The capture lives only in this block, so it holds the library's own report and is gone
      // before the tool runs.
      CapturaInformes informes;
      fistruct_nousar_lee(ruta.c_str(), CIERTO, lee_dorado);
      biblioteca = informes.expresiones();
    }
    // One report exactly, because biblioteca[0] is read below and the tool's message must be that
    // same text with its own prefix.
    ASSERT_EQ(1u, biblioteca.size());
    for (const char *orden : {"comprueba", "muestra"}) {
      Resultado r = zreg({orden, ruta});
      EXPECT_EQ(2, r.estado);
      EXPECT_EQ("zreg: " + ruta + ": " + biblioteca[0] + "\n", r.errores);
      // muestra must print nothing either: no fields shown before the damage was found.
      EXPECT_EQ("", r.salida);
    }
  }
}

// ---- the examples of the formats page -------------------------------------

struct Bloque {
  // marca is the opening fence line without its three backquotes, for example "texto-acepta
  // registro"; cuerpo has the lines up to the closing fence, each with its newline.
  std::string marca, cuerpo;
};

std::vector<Bloque> bloques() {
  // Looked up in the working directory, so the page must have been placed there before the test
  // runs.
  std::ifstream f("formatos.md", std::ios::binary);
  std::vector<Bloque> r;
  bool dentro = false;
  for (std::string l; std::getline(f, l);) {
    // Only fences marked texto- or binario- open a block. Other fences on the page are passed
    // over, and their closing line does nothing because dentro is still false.
    if (!dentro && (l.rfind("```texto-", 0) == 0 || l.rfind("```binario-", 0) == 0)) {
      r.push_back({l.substr(3), ""});
      dentro = true;
    } else if (dentro && l == "```") {
      dentro = false;
    } else if (dentro) {
      r.back().cuerpo += l + "\n";
    }
  }
  // A page that cannot be opened gives no blocks; this makes that a failure instead of a loop that
  // checks nothing.
  EXPECT_GE(r.size(), 20u) << "the page's examples";
  return r;
}

// Takes two-digit hexadecimal words from the start of each line and stops at the first word that
// is not one, so the rest can be a remark: "6e 01 the name" gives the two bytes 6e and 01. A
// remark must not begin with a word such as "de", which would be read as a byte.
std::string bytes_de(const std::string &cuerpo) {
  std::string r;
  std::istringstream s(cuerpo);
  for (std::string l; std::getline(s, l);) {
    std::istringstream t(l);
    for (std::string k; t >> k && k.size() == 2 &&
                        std::isxdigit(static_cast<unsigned char>(k[0])) &&
                        std::isxdigit(static_cast<unsigned char>(k[1]));)
      r += static_cast<char>(std::stoi(k, nullptr, 16));
  }
  return r;
}

// Splits a block at its blank lines. r starts with one empty example, and a new one is opened only
// when the last has text, so repeated blank lines make no empty examples: "a = 1", two blank lines
// and "b = 2" give two. A blank line at the end leaves an empty one, dropped before returning.
std::vector<std::string> ejemplos_de_texto(const std::string &cuerpo) {
  std::vector<std::string> r(1);
  std::istringstream s(cuerpo);
  for (std::string l; std::getline(s, l);) {
    if (l.find_first_not_of(" \t\r") == std::string::npos) {
      if (!r.back().empty()) r.emplace_back();
    } else {
      r.back() += l + "\n";
    }
  }
  if (r.back().empty()) r.pop_back();
  return r;
}

// A shape for a text example: a binary record whose fields have the
// example's names and the kinds that they say (the name up to its first
// '.'), zero values, and for a sequence as many elements as fields
// directly inside it.
std::string forma_de(const std::string &texto) {
  const std::pair<const char *, uint32_t> kTipos[] = {
      {"int8", 1},   {"int16", 2},      {"int32", 3},         {"int64", 4},
      {"uint8", 5},  {"uint16", 6},     {"uint32", 7},        {"uint64", 8},
      {"logico", 9}, {"double", 10},    {"cadena", 11},       {"cadena_u", 12},
      {"bytes", 13}, {"secuencia", 14}, {"array_double", 16}, {"array_int32", 17}};
  zreg::Campos cs;
  // Indexes into cs of the sequences still open, innermost last. Indexes and not pointers, because
  // push_back can move the fields.
  std::vector<size_t> abiertas;
  std::istringstream s(texto);
  for (std::string l; std::getline(s, l);) {
    size_t a = l.find_first_not_of(" \t\r");
    if (a == std::string::npos || l[a] == '#') continue;
    if (l[a] == '}') {
      // A closing brace with nothing open is ignored, so a text with bad nesting still gets a
      // well-formed shape and it is left to the tool to reject the text.
      if (abiertas.empty()) continue;
      // The end mark is a copy of the field that opened the sequence, with its count already
      // complete. It is copied out first because the push_back may move cs[...].
      zreg::Campo fin = cs[abiertas.back()];
      fin.tipo = QUIBSAVE_FIN_SECUENCIA;
      cs.push_back(fin);
      abiertas.pop_back();
      continue;
    }
    size_t igual = l.find('=');
    // A line that is no field is read as an int32 named x.
    if (igual == std::string::npos) l = "x = 0", a = 0, igual = 2;
    std::string nombre = l.substr(a, igual == std::string::npos ? std::string::npos : igual - a);
    // Removes the blanks before the equals sign. With no name at all, find_last_not_of gives npos,
    // npos + 1 wraps to 0 and the name ends up empty.
    nombre.erase(nombre.find_last_not_of(" \t") + 1);
    zreg::Campo k;
    k.nombre = nombre;
    k.tipo = QUIBSAVE_INT32;
    for (const auto &[n, t] : kTipos) {
      // The whole word before the first '.' must match: "uint8.max" is compared as "uint8" and
      // becomes kind 5. A name that matches nothing stays an int32.
      if (nombre.substr(0, nombre.find('.')) == n) k.tipo = t;
    }
    // Must come before the field is itself opened below, or a sequence would count itself. Only
    // the innermost open sequence counts the field, so one holding x and a nested q with three
    // fields gets 2, not 5.
    if (!abiertas.empty()) ++cs[abiertas.back()].num;
    cs.push_back(k);
    if (k.tipo == QUIBSAVE_SECUENCIA) abiertas.push_back(cs.size() - 1);
  }
  // Sequences that the text never closes are closed here, innermost first, so the shape is
  // balanced even when the example is not.
  for (; !abiertas.empty(); abiertas.pop_back()) {
    zreg::Campo fin = cs[abiertas.back()];
    fin.tipo = QUIBSAVE_FIN_SECUENCIA;
    cs.push_back(fin);
  }
  quibsave *c = quibsave_fichmem_para_escritura();
  zreg::escribe_todos(c, cs);
  fichmem *fm = quibsave_cierra_fichmem_para_escritura(&c);
  std::string r(reinterpret_cast<const char *>(fichmem_datos(fm)), fichmem_longitud(fm));
  fichmem_destruye(&fm);
  return r;
}

// The binary examples' text, by hand: what the text writer writes for them.
const char *const kTextosBinarios[] = {
    "n = 1\ns = \"ab\"\nz = nulo\n",
    "p = 2 {\n  x = 1\n  x = -2\n}\n",
    "",
};

TEST(Zreg, LosEjemplosDeLaPaginaDeFormatos) {
  // aceptados also indexes kTextosBinarios, so the table must follow the order of the binary
  // examples on the page.
  size_t aceptados = 0, rechazados = 0;
  for (const Bloque &b : bloques()) {
    SCOPED_TRACE(b.marca + "\n" + b.cuerpo);
    if (b.marca == "binario-acepta") {
      ASSERT_LT(aceptados, std::size(kTextosBinarios));
      const std::string bin = bytes_de(b.cuerpo);
      Resultado r = zreg({"muestra", "-"}, bin);
      EXPECT_EQ(0, r.estado) << r.errores;
      EXPECT_EQ(kTextosBinarios[aceptados++], r.salida);
      escribe_fichero("zreg_forma.bin", bin);
      EXPECT_TRUE(zreg({"escribe", "--forma", "zreg_forma.bin", "-"}, r.salida).salida == bin);
      EXPECT_EQ(0, zreg({"comprueba", "-"}, bin).estado);
    } else if (b.marca == "binario-rechaza") {
      ++rechazados;
      Resultado r = zreg({"comprueba", "-"}, bytes_de(b.cuerpo));
      EXPECT_EQ(2, r.estado);
      // One newline means one line of message: a single report for each rejected example.
      EXPECT_EQ(1, std::count(r.errores.begin(), r.errores.end(), '\n')) << r.errores;
    } else {
      if (b.marca == "texto-acepta registro") {
        // Read with the test record's calls: its binary form is the shape
        // and what the text must be written as.
        fichmem *fm = fichmem_de(b.cuerpo);
        quibsave *c = quibsave_fichmem_texto_para_lectura(fm);
        Registro leido;
        leido.leido = true;  // its strings, block and arrays are released at the end
        registra(c, leido);
        EXPECT_TRUE(quibsave_cierra_fichmem_para_lectura_al_final(&c));
        fichmem_destruye(&fm);
        fichmem *bin = escribe(leido);
        escribe_fichero("zreg_forma.bin", contenido(bin));
        Resultado r = zreg({"escribe", "--forma", "zreg_forma.bin", "-"}, b.cuerpo);
        EXPECT_EQ(0, r.estado) << r.errores;
        EXPECT_TRUE(r.salida == contenido(bin));
        fichmem_destruye(&bin);
        // This block is one whole record, so it must not go on to be split at blank lines below.
        continue;
      }
      for (const std::string &t : ejemplos_de_texto(b.cuerpo)) {
        SCOPED_TRACE(t);
        // The shape is built from the example itself, so its fields have the example's names in
        // the example's order.
        escribe_fichero("zreg_forma.bin", forma_de(t));
        Resultado r = zreg({"escribe", "--forma", "zreg_forma.bin", "-"}, t);
        if (b.marca.rfind("texto-acepta", 0) == 0) {
          EXPECT_EQ(0, r.estado) << r.errores;
          // No shape here: the text alone must pass as well.
          EXPECT_EQ(0, zreg({"comprueba", "-"}, t).estado) << "by its grammar";
          // Shown again, it is the writer's spelling of the same values.
          Resultado m = zreg({"muestra", "-"}, r.salida);
          EXPECT_TRUE(zreg({"escribe", "--forma", "zreg_forma.bin", "-"}, m.salida).salida ==
                      r.salida);
        } else {
          EXPECT_EQ(2, r.estado);
          EXPECT_EQ(1, std::count(r.errores.begin(), r.errores.end(), '\n')) << r.errores;
          EXPECT_NE(std::string::npos, r.errores.find("linea")) << "with its line";
          EXPECT_EQ("", r.salida);
        }
      }
    }
  }
  // Both counts are exact, so adding or removing a binary example on the page means changing the
  // table or the 6 here.
  EXPECT_EQ(std::size(kTextosBinarios), aceptados);
  EXPECT_EQ(6u, rechazados);
}

// ---- comparing, checksums, shapes that grow ----------------------------------

std::string escribe_con(const std::function<void(quibsave *)> &f) {
  // Runs the calls in f against a binary writer in memory and returns a copy of the bytes, taken
  // before the memory file is destroyed.
  quibsave *c = quibsave_fichmem_para_escritura();
  f(c);
  fichmem *fm = quibsave_cierra_fichmem_para_escritura(&c);
  std::string r(reinterpret_cast<const char *>(fichmem_datos(fm)), fichmem_longitud(fm));
  fichmem_destruye(&fm);
  return r;
}

// Points (x, y) in a sequence p, with a field after it.
std::string puntos(const std::vector<std::pair<int32_t, double>> &ps, int32_t despues = 0) {
  return escribe_con([&](quibsave *c) {
    uint32_t n = static_cast<uint32_t>(ps.size());
    quibsave_secuencia(c, "p", &n);
    // x and y are copies because the quibsave calls take pointers to values they may change, and
    // ps is const. despues is a parameter by value for the same reason.
    for (auto [x, y] : ps) {
      quibsave_int32(c, "x", &x);
      quibsave_double(c, "y", &y);
    }
    quibsave_fin_secuencia(c);
    quibsave_int32(c, "despues", &despues);
  });
}

TEST(Zreg, ComparaDaElVeredictoYElPrimerCampoDistinto) {
  // The byte numbers expected below follow from this layout: a 16-byte header, p at 16, x at 23, y
  // at 30, x at 41, y at 48, the one-byte end of the sequence at 59 and despues at 60. With
  // one-letter names an int32 or a sequence start takes 2 + 1 + 4 = 7 bytes and a double 11.
  escribe_fichero("zreg_a.bin", puntos({{1, 0.5}, {2, 1.5}}));
  const struct {
    std::string b;
    int estado;
    std::string campo;  // the first field that differs, as zreg names it
  } kCasos[] = {
      {puntos({{1, 0.5}, {2, 1.5}}), 0, ""},
      {puntos({{1, 0.5}, {2, 2.5}}), 1, "p[1].y (double), byte 48: y = 2.5"},
      {puntos({{1, 0.5}, {2, 1.5}}, 7), 1, "despues (int32), byte 60: despues = 7"},
      {puntos({{1, 0.5}}), 1, "p (secuencia), byte 16: p = 1 {"},
      // Three fields for two elements: no element can be told apart.
      {escribe_con([](quibsave *c) {
         // The count and the first x and y equal those of zreg_a.bin, so the first difference is
         // the third field, at 16 + 7 + 7 + 11 = 41. It is named p.y, with no element index.
         uint32_t n = 2;
         int32_t x = 1;
         double y = 0.5, z = 9;
         quibsave_secuencia(c, "p", &n);
         quibsave_int32(c, "x", &x);
         quibsave_double(c, "y", &y);
         quibsave_double(c, "y", &z);
         quibsave_fin_secuencia(c);
       }),
       1, "p.y (double), byte 41: y = 9"},
  };
  for (const auto &k : kCasos) {
    SCOPED_TRACE(k.campo);
    escribe_fichero("zreg_b.bin", k.b);
    Resultado r = zreg({"compara", "zreg_a.bin", "zreg_b.bin"});
    EXPECT_EQ(k.estado, r.estado) << r.errores;
    // Only the first line is the verdict. If there were no newline, npos + 1 would wrap to 0 and
    // the empty string would fail the comparison.
    EXPECT_EQ(k.estado == 0 ? "iguales\n" : "distintos\n",
              r.salida.substr(0, r.salida.find('\n') + 1));
    if (!k.campo.empty()) {
      EXPECT_NE(std::string::npos, r.salida.find("  zreg_b.bin: " + k.campo + "\n")) << r.salida;
    }
  }
  // A text compares by its binary form, with the shape's kinds.
  Resultado t = zreg({"compara", "--forma", "zreg_a.bin", "-", "zreg_a.bin"},
                     "p = 2 {\n  x = 1\n  y = .5\n  x = 2\n  y = 1.5\n}\ndespues = 0\n");
  EXPECT_EQ(0, t.estado) << t.errores;
  EXPECT_EQ("iguales\n", t.salida);
}

TEST(Zreg, UnaSecuenciaDelTextoCreceOMenguaSiSusElementosSeDistinguen) {
  // Each element is an x and a y, two fields for each of two elements, so the tool can repeat or
  // drop whole elements. The text's 2 is written as a double because the shape says so, and
  // despues shows that the fields after the sequence still line up.
  escribe_fichero("zreg_forma.bin", puntos({{1, 0.5}, {2, 1.5}}));
  const struct {
    std::string texto, binario;
  } kCasos[] = {
      {"p = 3 {\n x = 1\n y = 2\n x = 3\n y = 4\n x = 5\n y = 6\n}\ndespues = 1\n",
       puntos({{1, 2}, {3, 4}, {5, 6}}, 1)},
      {"p = 1 {\n x = 1\n y = 2\n}\ndespues = 1\n", puntos({{1, 2}}, 1)},
      {"p = 0 {\n}\ndespues = 1\n", puntos({}, 1)},
  };
  for (const auto &k : kCasos) {
    Resultado r = zreg({"escribe", "--forma", "zreg_forma.bin", "-"}, k.texto);
    EXPECT_EQ(0, r.estado) << r.errores;
    EXPECT_TRUE(r.salida == k.binario) << k.texto;
  }
  // A shape whose elements cannot be told apart takes only its own count.
  escribe_fichero("zreg_forma.bin", escribe_con([](quibsave *c) {
                    // Three fields for a count of 2 do not divide into equal elements, so there is
                    // no model to repeat and a text with another count is refused.
                    uint32_t n = 2;
                    int32_t x = 1;
                    quibsave_secuencia(c, "p", &n);
                    for (int i = 0; i < 3; ++i) quibsave_int32(c, "x", &x);
                    quibsave_fin_secuencia(c);
                  }));
  Resultado r = zreg({"escribe", "--forma", "zreg_forma.bin", "-"}, "p = 1 {\n x = 1\n x = 2\n}\n");
  EXPECT_EQ(2, r.estado);
  EXPECT_EQ(
      "zreg: -: fundix: registro marcado con error: linea 1, campo 'p': la secuencia tiene 1 "
      "elementos y la de la forma 2, "
      "cuyos elementos no se distinguen\n",
      r.errores);
  EXPECT_EQ("", r.salida);
}

TEST(Zreg, UnElementoDeSoloUnaSecuenciaVaciaSirveDeModelo) {
  // Each element of p is one empty sequence q: the text's two elements
  // take the shape's one, nested count included.
  escribe_fichero("zreg_forma.bin", escribe_con([](quibsave *c) {
                    uint32_t n = 1, m = 0;
                    quibsave_secuencia(c, "p", &n);
                    quibsave_secuencia(c, "q", &m);
                    quibsave_fin_secuencia(c);
                    quibsave_fin_secuencia(c);
                  }));
  Resultado r = zreg({"escribe", "--forma", "zreg_forma.bin", "-"},
                     "p = 2 {\n q = 0 {\n }\n q = 0 {\n }\n}\n");
  EXPECT_EQ(0, r.estado) << r.errores;
  // Expected bytes written directly with the library: p with count 2 and an empty q in each
  // element.
  EXPECT_TRUE(r.salida == escribe_con([](quibsave *c) {
                uint32_t n = 2, m = 0;
                quibsave_secuencia(c, "p", &n);
                for (int i = 0; i < 2; ++i) {
                  quibsave_secuencia(c, "q", &m);
                  quibsave_fin_secuencia(c);
                }
                quibsave_fin_secuencia(c);
              }));
}

TEST(Zreg, CrcEsElDeFistruct) {
  dorado::Dorado d = dorado::esperado();
  // Eight digits, the newline and the final NUL need 10 bytes of the 16.
  char esperado[16];
  std::snprintf(esperado, sizeof esperado, "%08x\n",
                static_cast<unsigned>(fistruct_nousar_calcula_crc32(&d, [](void *e, quibsave *c) {
                  dorado::registra(c, *static_cast<dorado::Dorado *>(e));
                })));
  // Both files hold the same golden values, so the frame around one of them must not change the
  // sum; nor may the text form, checked after the loop.
  for (const char *f : {"registro.bin", "trama.bin"}) {
    Resultado r = zreg({"crc", kDorado + "/" + f});
    EXPECT_EQ(0, r.estado) << r.errores;
    EXPECT_EQ(esperado, r.salida);
  }
  EXPECT_EQ(esperado,
            zreg({"crc", "--forma", kDorado + "/registro.bin", kDorado + "/registro.txt"}).salida);
}

TEST(Zreg, TramasYEstadosDeSalida) {
  std::string trama = dorado_fichero("trama.bin");
  // Status 64 is for a wrong command line, 3 for a file that cannot be read and 2 for damaged
  // content. Changing one byte of the frame in place keeps its length right, so the checksum is
  // what gets reported. The 23482 and 23481 come from the golden frame's size and must change with
  // it.
  const struct {
    std::vector<std::string> argumentos;
    std::string entrada;
    int estado;
    std::string errores;  // the start of the message
  } kCasos[] = {
      {{"--help"}, "", 0, ""},
      {{}, "", 64, "zreg: falta la orden"},
      {{"corre"}, "", 64, "zreg: orden desconocida: corre"},
      {{"escribe", "-"}, "", 64, "zreg: escribe necesita --forma"},
      {{"compara", "-"}, "", 64, "zreg: compara: numero de ficheros erroneo"},
      {{"muestra", "--forma", "f.bin", "-"}, "", 64, "zreg: muestra no toma --forma"},
      {{"crc", "-o", "s.txt", "-"}, "", 64, "zreg: crc no escribe ficheros: sin -o"},
      {{"crc", "--forma"}, "", 64, "zreg: --forma necesita un fichero"},
      {{"crc", "-x"}, "", 64, "zreg: opcion desconocida: -x"},
      {{"muestra", "no_existe.bin"}, "", 3, "zreg: no_existe.bin: no se puede leer"},
      {{"comprueba", "-"},
       trama.substr(0, trama.size() - 1),
       2,
       "zreg: -: trama no valida: anuncia 23482 bytes y solo hay 23481"},
      {{"comprueba", "-"},
       trama + "x",
       2,
       "zreg: -: trama no valida: quedan 1 bytes tras la trama"},
      {{"comprueba", "-"},
       trama.substr(0, 12) + "X" + trama.substr(13),
       2,
       "zreg: -: trama no valida: suma de control erronea"},
      {{"comprueba", "-"}, "a = 1\nb =\n", 2, "zreg: -: fundix: linea 2, campo 'b'"},
      {{"comprueba", "-"},
       "p = 1 {\n}\n",
       2,
       "zreg: -: fundix: linea 1, campo 'p': la secuencia anuncia 1 elementos y acaba antes"},
  };
  for (const auto &k : kCasos) {
    SCOPED_TRACE(k.errores);
    Resultado r = zreg(k.argumentos, k.entrada);
    EXPECT_EQ(k.estado, r.estado);
    // Compares only as much of the message as the row gives. The --help row gives none, so only
    // its status is checked here; its output is looked at after the loop.
    EXPECT_EQ(k.errores, r.errores.substr(0, k.errores.size()));
  }
  EXPECT_NE(std::string::npos, zreg({"--help"}).salida.find("estado de salida"));
}

}  // namespace
}  // namespace prueba
