// codificacion_test.cpp - fundix's two encodings through memory files:
// every field kind round-trips exactly, the binary bytes are the
// documented ones (the same literal on both targets), the editable text is
// the documented one and reads back after a person's edits.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fundix.h"
#include "quibio.h"
#include "registro_prueba.h"
#include "soporte.h"

namespace prueba {
namespace {

// Reads a record back from fm (binary or text) with the closing at the end.
struct Leido {
  Registro r;
  bool cierre = false;
  bool en_error = false;
};
void lee(const fichmem *fm, bool texto, Leido &l) {
  l.r.leido = true;
  quibsave *c = texto ? quibsave_fichmem_texto_para_lectura(fm) : quibsave_fichmem_para_lectura(fm);
  registra(c, l.r);
  l.en_error = quibsave_en_error(c) != 0;
  l.cierre = quibsave_cierra_fichmem_para_lectura_al_final(&c) != 0;
}

// Records that stress each kind: the extremes, empties and NULLs.
struct Extremos {
  double reales[8];
  int32_t enteros[3] = {INT32_MIN, 0, INT32_MAX};
  Registro r;
  Extremos() {
    const uint64_t otros[8] = {0x8000000000000000, 1,
                               0x7FEFFFFFFFFFFFFF, 0x7FF8000000000000,
                               0xFFF8000000000000, 0x7FF0000000000001,
                               0x7FF0000000000000, 0xFFF0000000000000};
    for (int i = 0; i < 8; ++i) pon_bits(reales[i], otros[i]);
    r.i8 = INT8_MIN;
    r.i16 = INT16_MIN;
    r.i32 = INT32_MIN;
    r.i64 = INT64_MIN;
    r.u8 = UINT8_MAX;
    r.u16 = UINT16_MAX;
    r.u32 = UINT32_MAX;
    r.u64 = UINT64_MAX;
    r.logico = -7;  // not a plain boolean: kept exactly
    r.real = -0.0;
    // Every control byte, quote, backslash, DEL and bytes outside ASCII.
    static char cadena[300];
    size_t k = 0;
    for (int b = 1; b < 256; ++b) cadena[k++] = static_cast<char>(b);
    cadena[k] = '\0';
    r.cadena = cadena;
    // Wide: a pair, lone surrogates both ways, controls and quotes.
    static const char16_t ancha[] = u"a\"\\\n\u00e9\u20ac\U0001F600\xD800x\xDC00\x7f\x01";
    r.ancha = const_cast<qb_wchar *>(reinterpret_cast<const qb_wchar *>(ancha));
    r.puntos = {{INT32_MAX, 0}};
    pon_bits(r.puntos[0].y, 0x7FF0000000000001);  // a signalling NaN
    r.reales = reales;
    r.num_reales = 8;
    r.enteros = enteros;
    r.num_enteros = 3;
  }
};

TEST(Codificacion, CadaClaseDeCampoVaYVuelveExacta) {
  Ejemplo ejemplo;
  Extremos extremos;
  Registro vacio;  // NULL strings and block, no points, empty arrays
  Registro vacias;
  vacias.cadena = const_cast<char *>("");
  vacias.ancha = const_cast<qb_wchar *>(QB_W(""));
  Registro *casos[] = {&ejemplo.r, &extremos.r, &vacio, &vacias};
  for (bool texto : {false, true}) {
    for (Registro *original : casos) {
      SCOPED_TRACE(texto ? "texto" : "binario");
      CapturaInformes informes;
      Vivos antes = vivos();
      fichmem *fm = escribe(*original, texto);
      {
        Leido l;
        lee(fm, texto, l);
        espera_iguales(*original, l.r);
        EXPECT_FALSE(l.en_error);
        EXPECT_TRUE(l.cierre);
      }
      fichmem_destruye(&fm);
      EXPECT_EQ(0u, informes.cuantos())
          << (informes.cuantos() ? informes.informes()[0].expresion : "");
      EXPECT_EQ(describe(antes), describe(vivos()));
    }
  }
}

// The layout documented for generator authors, byte for byte.
TEST(Codificacion, BinarioEsElDocumentado) {
  quibsave *c = quibsave_fichmem_para_escritura();
  int32_t n = 1;
  char *s = const_cast<char *>("ab");
  char *z = nullptr;
  quibsave_int32(c, "n", &n);
  quibsave_cadena(c, "s", &s);
  quibsave_cadena(c, "z", &z);
  fichmem *fm = quibsave_cierra_fichmem_para_escritura(&c);
  const unsigned char esperado[] = {
      'Q',  'B',  'S',  'V',  0x01, 0x00, 0x00, 0x00,       // magic, version 1, reserved
      0x17, 0x00, 0x00, 0x00, 0xf5, 0x1c, 0x95, 0x9e,       // 23 bytes of fields, CRC-32
      0x03, 0x01, 'n',  0x01, 0x00, 0x00, 0x00,             // int32 n = 1
      0x0b, 0x01, 's',  0x02, 0x00, 0x00, 0x00, 'a',  'b',  // cadena s = "ab"
      0x0b, 0x01, 'z',  0xff, 0xff, 0xff, 0xff};            // cadena z = NULL
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(esperado), sizeof esperado), contenido(fm));
  fichmem_destruye(&fm);
}

TEST(Codificacion, TextoEsElDocumentado) {
  Ejemplo e;
  fichmem *fm = escribe(e.r, true);
  EXPECT_EQ(kTextoEjemplo, contenido(fm));
  fichmem_destruye(&fm);
}

TEST(Codificacion, ValoresDelTexto) {
  struct Caso {
    uint64_t valor;
    const char *texto;
  } casos[] = {
      {bits(0.1), "0.1"},
      {bits(-0.0), "-0"},
      {bits(1.0 / 3), "0.3333333333333333"},
      {1, "5e-324"},
      {0x7FEFFFFFFFFFFFFF, "1.7976931348623157e+308"},
      {bits(1e21), "1e+21"},
      {bits(123456.789), "123456.789"},
      {0x7FF0000000000000, "inf"},
      {0xFFF0000000000000, "-inf"},
      {0x7FF8000000000000, "nan"},
      {0xFFF8000000000000, "-nan"},
      {0x7FF0000000000001, "nan(0x7ff0000000000001)"},
      {0xFFFFFFFFFFFFFFFF, "nan(0xffffffffffffffff)"},
  };
  for (const Caso &k : casos) {
    quibsave *c = quibsave_fichmem_texto_para_escritura();
    double v;
    pon_bits(v, k.valor);
    quibsave_double(c, "v", &v);
    fichmem *fm = quibsave_cierra_fichmem_para_escritura(&c);
    EXPECT_EQ(std::string("v = ") + k.texto + "\n", contenido(fm));
    c = quibsave_fichmem_texto_para_lectura(fm);
    double r = 1;
    quibsave_double(c, "v", &r);
    EXPECT_TRUE(quibsave_cierra_fichmem_para_lectura_al_final(&c));
    EXPECT_EQ(k.valor, bits(r)) << k.texto;
    fichmem_destruye(&fm);
  }
  // Strings: escapes for what a line cannot hold, the rest as it stands.
  struct CasoCadena {
    const char *valor;
    const char *texto;
  } cadenas[] = {
      {"", "\"\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\n\r\t\x01\x1f\x7f", "\"\\n\\r\\t\\x01\\x1f\\x7f\""},
      {"# no es comentario = ni campo", "\"# no es comentario = ni campo\""},
      {"\xe9\xff", "\"\xe9\xff\""},
  };
  for (const CasoCadena &k : cadenas) {
    quibsave *c = quibsave_fichmem_texto_para_escritura();
    char *v = const_cast<char *>(k.valor);
    quibsave_cadena(c, "s", &v);
    fichmem *fm = quibsave_cierra_fichmem_para_escritura(&c);
    EXPECT_EQ(std::string("s = ") + k.texto + "\n", contenido(fm));
    fichmem_destruye(&fm);
  }
  struct CasoAncha {
    std::u16string valor;
    const char *texto;
  } anchas[] = {
      {u"\u00e9\u20ac\U0001F600", "u\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\""},
      {std::u16string(u"a\xD800", 2), "u\"a\\ud800\""},
      {std::u16string(u"\xDC00\xD800", 2), "u\"\\udc00\\ud800\""},
      {u"\"\n", "u\"\\\"\\n\""},
  };
  for (const CasoAncha &k : anchas) {
    quibsave *c = quibsave_fichmem_texto_para_escritura();
    qb_wchar *v = const_cast<qb_wchar *>(wc(k.valor));
    quibsave_cadena_u(c, "w", &v);
    fichmem *fm = quibsave_cierra_fichmem_para_escritura(&c);
    EXPECT_EQ(std::string("w = ") + k.texto + "\n", contenido(fm));
    fichmem_destruye(&fm);
  }
}

// What a person may do to the file: blanks, tabs, comments, blank lines,
// CR LF line ends, a byte-order mark, other spellings of the same values.
TEST(Codificacion, TextoEditadoAManoSeLee) {
  const std::string editado =
      "\xef\xbb\xbf# registro editado\r\n"
      "\r\n"
      "i8=-8\r\n"
      "   i16   =   -300   \r\n"
      "\ti32\t=\t654321\n"
      "  # un comentario sangrado\n"
      "i64 = -5000000000\n"
      "u8 = 200\n"
      "u16 = 60000\n"
      "u32 = 4000000000\n"
      "u64 = 18000000000000000000\n"
      "logico = 1\n"
      "real = 1e-1\n"
      "cadena = \"Generador \\x22principal\\x22\"\n"
      "ancha = u\"Men\\u00fa\"\n"
      "bloque = x\"00FF10\"\n"
      "puntos = 2{\n"
      "x = 1\n"
      "y = -2.50\n"
      "        x = 3\n"
      "y = 1E300\n"
      "   }   \n"
      "reales = [ 0.5 ,0.25,  -1e-300 ]\n"
      "enteros = [7,-1]\n"
      "\n# fin\n";
  Ejemplo esperado;
  esperado.r.i32 = 654321;
  fichmem *fm = fichmem_de(editado);
  CapturaInformes informes;
  Leido l;
  lee(fm, true, l);
  espera_iguales(esperado.r, l.r);
  EXPECT_TRUE(l.cierre);
  EXPECT_EQ(0u, informes.cuantos());
  fichmem_destruye(&fm);
}

// Arrays move in one field: a large one round-trips in both encodings.
TEST(Codificacion, ArraysGrandes) {
  std::vector<double> reales(100000);
  std::vector<int32_t> enteros(100000);
  for (size_t i = 0; i < reales.size(); ++i) {
    reales[i] = std::sin(static_cast<double>(i)) * 1e10;
    enteros[i] = static_cast<int32_t>(i * 2654435761u);
  }
  Registro r;
  r.reales = reales.data();
  r.num_reales = static_cast<uint32_t>(reales.size());
  r.enteros = enteros.data();
  r.num_enteros = static_cast<uint32_t>(enteros.size());
  for (bool texto : {false, true}) {
    fichmem *fm = escribe(r, texto);
    Leido l;
    lee(fm, texto, l);
    espera_iguales(r, l.r);
    EXPECT_TRUE(l.cierre);
    fichmem_destruye(&fm);
  }
}

// Nested sequences pair their ends; the text shows the nesting.
TEST(Codificacion, SecuenciasAnidadas) {
  auto registra_anidado = [](quibsave *c, std::vector<std::vector<int32_t>> &v) {
    uint32_t n = static_cast<uint32_t>(v.size());
    quibsave_secuencia(c, "filas", &n);
    if (quibsave_es_lectura(c)) v.resize(n);
    for (auto &fila : v) {
      uint32_t m = static_cast<uint32_t>(fila.size());
      quibsave_secuencia(c, "fila", &m);
      if (quibsave_es_lectura(c)) fila.resize(m);
      for (int32_t &x : fila) quibsave_int32(c, "x", &x);
      quibsave_fin_secuencia(c);
    }
    quibsave_fin_secuencia(c);
  };
  std::vector<std::vector<int32_t>> original = {{1, 2}, {}, {3}};
  for (bool texto : {false, true}) {
    quibsave *c =
        texto ? quibsave_fichmem_texto_para_escritura() : quibsave_fichmem_para_escritura();
    registra_anidado(c, original);
    fichmem *fm = quibsave_cierra_fichmem_para_escritura(&c);
    if (texto) {
      EXPECT_EQ(
          "filas = 3 {\n  fila = 2 {\n    x = 1\n    x = 2\n  }\n  fila = 0 {\n  }\n"
          "  fila = 1 {\n    x = 3\n  }\n}\n",
          contenido(fm));
    }
    std::vector<std::vector<int32_t>> leido;
    c = texto ? quibsave_fichmem_texto_para_lectura(fm) : quibsave_fichmem_para_lectura(fm);
    registra_anidado(c, leido);
    EXPECT_TRUE(quibsave_cierra_fichmem_para_lectura_al_final(&c));
    EXPECT_EQ(original, leido);
    fichmem_destruye(&fm);
  }
}

}  // namespace
}  // namespace prueba
