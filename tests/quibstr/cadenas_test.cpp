// cadenas_test.cpp - quibstr's owned narrow strings: copies, growth,
// writing into the room, comparisons, formatting, splitting, bad input
// and live counts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frontera.h"
#include "qbassert.h"
#include "quibstr.h"
#include "soporte.h"

namespace {

using prueba::CapturaInformes;
using prueba::toma;

// Every test must leave as many owned strings alive as it found.
class Cadenas : public ::testing::Test {
 protected:
  void SetUp() override { antes_ = quibstr_num_cadenas_vivas(); }
  void TearDown() override { EXPECT_EQ(quibstr_num_cadenas_vivas(), antes_); }

 private:
  uint32_t antes_ = 0;
};

TEST_F(Cadenas, CopiaEsNuevaYSeCuentaViva) {
  uint32_t antes = quibstr_num_cadenas_vivas();
  for (const char *texto : {"", "abc", "caf\xC3\xA9", "l\xEDnea\tcon\nbytes"}) {
    char *c = cad_copia_cadena(texto);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, texto);
    EXPECT_STREQ(c, texto);
    EXPECT_EQ(quibstr_num_cadenas_vivas(), antes + 1);
    quibstr_destruye(&c);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(quibstr_num_cadenas_vivas(), antes);
  }
}

TEST_F(Cadenas, CopiaDeUnTrozoDeOtraCadena) {
  char *s = cad_copia_cadena("prefijo.resto");
  EXPECT_EQ(toma(cad_copia_cadena(s + 8)), "resto");
  EXPECT_EQ(toma(cad_subcadena_inicial(s, 7)), "prefijo");
  quibstr_destruye(&s);
}

TEST_F(Cadenas, ConcatenaCreceConservandoElContenido) {
  char *s = nullptr;  // a NULL variable starts a new string
  std::string esperado;
  for (int i = 0; i < 20000; ++i) {
    std::string trozo = std::to_string(i) + (i % 7 == 0 ? "" : ",");
    cad_concatena(&s, trozo.c_str());
    esperado += trozo;
    ASSERT_EQ(cad_longitud_cadena(s), esperado.size()) << "after append " << i;
    if (i % 997 == 0) {
      ASSERT_EQ(std::string(s), esperado);
    }
  }
  EXPECT_EQ(std::string(s), esperado);
  quibstr_destruye(&s);
}

TEST_F(Cadenas, ConcatenaConsigoMisma) {
  // Growing: the text to append lies in the block that must move.
  char *s = cad_copia_cadena("ab");
  std::string esperado = "ab";
  for (int i = 0; i < 16; ++i) {
    cad_concatena(&s, s);
    esperado += esperado;
    ASSERT_EQ(std::string(s), esperado);
  }
  // A tail of itself, growing or not.
  for (int i = 0; i < 8; ++i) {
    size_t n = esperado.size();
    cad_concatena(&s, s + n - 3);
    esperado += esperado.substr(n - 3);
    cad_concatena_n(&s, s + 1, 5);
    esperado += esperado.substr(1, 5);
  }
  EXPECT_EQ(std::string(s), esperado);
  quibstr_destruye(&s);

  // Not growing: room reserved, so the append copies inside the block.
  char *r = cad_crea_vacia(64);
  cad_concatena(&r, "xyz");
  char *antes = r;
  cad_concatena(&r, r);
  cad_concatena(&r, r + 2);
  EXPECT_EQ(r, antes);
  EXPECT_STREQ(r, "xyzxyzzxyz");
  quibstr_destruye(&r);
}

TEST_F(Cadenas, CreaVaciaDaSitioSinMoverse) {
  char *s = cad_crea_vacia(100);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s, "");
  char *antes = s;
  for (int i = 0; i < 10; ++i) cad_concatena(&s, "0123456789");
  EXPECT_EQ(s, antes);
  EXPECT_EQ(cad_longitud_cadena(s), 100u);
  cad_concatena(&s, "!");  // past the room: it may move, and keeps the text
  std::string esperado;
  for (int i = 0; i < 10; ++i) esperado += "0123456789";
  EXPECT_EQ(std::string(s), esperado + "!");
  quibstr_destruye(&s);
}

TEST_F(Cadenas, ConcatenaTrasEscribirAMano) {
  // Text written by hand into the room of cad_crea_vacia is kept.
  char *s = cad_crea_vacia(16);
  std::strcpy(s, "hola");
  cad_concatena(&s, " mundo");
  EXPECT_STREQ(s, "hola mundo");
  // Filled to the last byte of the room by hand, then grown.
  char *t = cad_crea_vacia(8);
  std::memcpy(t, "12345678", 9);
  cad_concatena(&t, "9");
  EXPECT_STREQ(t, "123456789");
  quibstr_destruye(&s);
  quibstr_destruye(&t);
}

TEST_F(Cadenas, ConcatenaCadaLongitudEnCadaHueco) {
  // Every text length from 0 to 70 appended to strings with every room
  // from none to 40 bytes, the text lying in the middle of a buffer, or
  // ending right before a page that cannot be read (up to 20 bytes
  // before it): the append gives the same text as std::string.
  prueba::Frontera frontera;
  std::string fuente;
  for (int i = 0; i < 70; ++i) fuente += static_cast<char>('!' + i);
  for (size_t n = 0; n <= 70; ++n) {
    const std::string texto = fuente.substr(0, n);
    for (uint32_t hueco = 0; hueco <= 40; ++hueco) {
      for (size_t tras_nul = 0; tras_nul <= 20; tras_nul += 5) {
        SCOPED_TRACE("length " + std::to_string(n) + ", room " + std::to_string(hueco) + ", NUL " +
                     std::to_string(tras_nul) + " before an unreadable page");
        char *s = cad_crea_vacia(7 + hueco);
        cad_concatena(&s, "1234567");
        cad_concatena(&s, frontera.pon(texto, tras_nul));
        ASSERT_EQ("1234567" + texto, std::string(s));
        ASSERT_EQ(7 + n, cad_longitud_cadena(s));
        // The length is kept right: a second append lands after the first.
        cad_concatena(&s, texto.c_str());
        ASSERT_EQ("1234567" + texto + texto, std::string(s));
        quibstr_destruye(&s);
      }
    }
  }
}

TEST_F(Cadenas, ConcatenaUnTrozoDeSuPropioHueco) {
  // A text that lies in the string's own room past its NUL (put there by
  // hand) is appended as it stands, and the room it lies in is not
  // written over before it is read.
  for (uint32_t inicio : {1u, 5u, 16u}) {
    char *s = cad_crea_vacia(64);
    cad_concatena(&s, "ab");
    std::strcpy(s + 2 + inicio, "0123456789abcdefghij");
    cad_concatena(&s, s + 2 + inicio);
    EXPECT_STREQ("ab0123456789abcdefghij", s) << inicio;
    quibstr_destruye(&s);
  }
}

TEST_F(Cadenas, ConcatenaN) {
  const char sin_nul[4] = {'w', 'x', 'y', 'z'};
  struct Caso {
    const char *texto;
    uint32_t num;
    const char *esperado;
  } casos[] = {
      {"abcdef", 3, "pre:abc"},
      {"abcdef", 0, "pre:"},
      {"ab", 5, "pre:ab"},  // stops at the NUL
      {sin_nul, 4, "pre:wxyz"},
  };
  for (const Caso &c : casos) {
    char *s = cad_copia_cadena("pre:");
    cad_concatena_n(&s, c.texto, c.num);
    EXPECT_STREQ(s, c.esperado) << c.num;
    EXPECT_EQ(cad_longitud_cadena(s), std::strlen(c.esperado));
    quibstr_destruye(&s);
  }
  char *n = nullptr;
  cad_concatena_n(&n, sin_nul, 2);
  EXPECT_STREQ(n, "wx");
  quibstr_destruye(&n);
}

TEST_F(Cadenas, SubcadenaInicial) {
  struct Caso {
    const char *texto;
    uint32_t num;
    const char *esperado;
  } casos[] = {{"abc", 2, "ab"}, {"abc", 0, ""}, {"abc", 3, "abc"}, {"ab", 5, "ab"}, {"", 2, ""}};
  for (const Caso &c : casos) {
    EXPECT_EQ(toma(cad_subcadena_inicial(c.texto, c.num)), c.esperado) << c.texto << c.num;
  }
}

TEST_F(Cadenas, PrincipioYFinal) {
  struct Caso {
    const char *texto, *parte;
    qb_logico empieza, acaba;
  } casos[] = {
      {"fichero.h", "fich", 1, 0},
      {"fichero.h", ".h", 0, 1},
      {"fichero.h", "", 1, 1},
      {"", "", 1, 1},
      {"", "a", 0, 0},
      {"ab", "abc", 0, 0},
      {"abc", "abc", 1, 1},
      {"fichero.H", ".h", 0, 0},
      {"xax", "x", 1, 1},
  };
  for (const Caso &c : casos) {
    EXPECT_EQ(cad_es_subcadena_inicial(c.texto, c.parte), c.empieza) << c.texto << "|" << c.parte;
    EXPECT_EQ(cad_es_subcadena_final(c.texto, c.parte), c.acaba) << c.texto << "|" << c.parte;
  }
}

TEST_F(Cadenas, SuprimeFinal) {
  struct Caso {
    const char *texto, *final, *esperado;
  } casos[] = {
      {"modulo.h", ".h", "modulo"},
      {"modulo.h", ".c", "modulo.h"},
      {"modulo.h", "", "modulo.h"},
      {".h", ".h", ""},
      {"h", ".h", "h"},
      {"a.h.h", ".h", "a.h"},
  };
  for (const Caso &c : casos) {
    char *s = cad_copia_cadena(c.texto);
    cad_suprime_subcadena_final(&s, c.final);
    EXPECT_STREQ(s, c.esperado);
    // The recorded length follows: an append lands right after the text.
    cad_concatena(&s, "+");
    EXPECT_EQ(std::string(s), std::string(c.esperado) + "+");
    quibstr_destruye(&s);
  }
}

TEST_F(Cadenas, Igualdades) {
  struct Caso {
    const char *a, *b;
    qb_logico iguales, sin_caso;
  } casos[] = {
      {"abc", "abc", 1, 1},
      {"abc", "ABC", 0, 1},
      {"abc", "abd", 0, 0},
      {"abc", "ab", 0, 0},
      {"", "", 1, 1},
      {"", "a", 0, 0},
      {"\xC9t\xE9", "\xE9T\xE9", 0, 0},  // bytes outside ASCII compare exactly
      {"a_b", "A_B", 0, 1},
      {"[", "{", 0, 0},  // not letters
  };
  for (const Caso &c : casos) {
    EXPECT_EQ(cad_cadenas_iguales(c.a, c.b), c.iguales) << c.a << "|" << c.b;
    EXPECT_EQ(cad_cadenas_iguales_may_o_min(c.a, c.b), c.sin_caso) << c.a << "|" << c.b;
    EXPECT_EQ(cad_cadenas_iguales_may_o_min(c.b, c.a), c.sin_caso) << c.b << "|" << c.a;
  }
}

TEST_F(Cadenas, ComparaOrdenaSinCasoYDesempataPorBytes) {
  // In ascending order.  Letters compare as small letters ("a_b" < "aB"
  // because '_' < 'b'); capitals come first among names equal but for case;
  // bytes above 0x7F sort after ASCII.
  const std::vector<const char *> orden = {
      "",    "A", "A.h", "a.h", "a_b", "AB", "Ab",       "aB",       "ab",
      "abc", "B", "b",   "b.h", "ba",  "zz", "\xC3\x89", "\xC3\xA9",
  };
  for (size_t i = 0; i < orden.size(); ++i) {
    EXPECT_EQ(cad_cadenas_compara(orden[i], orden[i]), 0) << orden[i];
    for (size_t j = i + 1; j < orden.size(); ++j) {
      EXPECT_LT(cad_cadenas_compara(orden[i], orden[j]), 0) << orden[i] << " < " << orden[j];
      EXPECT_GT(cad_cadenas_compara(orden[j], orden[i]), 0) << orden[j] << " > " << orden[i];
    }
  }
}

TEST_F(Cadenas, MayusculasYLongitud) {
  char texto[] = "abc xyz_09 \xC3\xA9 ABC";
  cad_convertir_a_mayusculas(texto);
  EXPECT_STREQ(texto, "ABC XYZ_09 \xC3\xA9 ABC");
  EXPECT_EQ(cad_longitud_cadena(texto), 17u);
  EXPECT_EQ(cad_longitud_cadena(""), 0u);
}

TEST_F(Cadenas, FormateaComoSnprintf) {
  char esperado[2048];
  std::snprintf(esperado, sizeof esperado, "%s %s", "int", "n");
  EXPECT_EQ(toma(nousar_formatea("%s %s", "int", "n")), esperado);
  for (double v : {0.0, -1.5, 1e-7, 123456789.0, 3.14159265358979}) {
    std::snprintf(esperado, sizeof esperado, "%g", v);
    EXPECT_EQ(toma(nousar_formatea("%g", v)), esperado);
  }
  std::snprintf(esperado, sizeof esperado, "[%5d|%-5x|%05.1f|%zu|%lld]", 42, 255u, 2.25,
                static_cast<size_t>(7), -9000000000LL);
  EXPECT_EQ(toma(nousar_formatea("[%5d|%-5x|%05.1f|%zu|%lld]", 42, 255u, 2.25,
                                 static_cast<size_t>(7), -9000000000LL)),
            esperado);
  // Longer than any first guess at the size.
  std::string largo(1500, 'q');
  EXPECT_EQ(toma(nousar_formatea("<%s>%600d", largo.c_str(), 1)),
            "<" + largo + ">" + std::string(599, ' ') + "1");
  EXPECT_EQ(toma(nousar_formatea("%s", "")), "");
}

TEST_F(Cadenas, FormateaConNulIntermedio) {
  // %c of 0 ends the text there; the recorded length agrees with strlen.
  char *s = nousar_formatea("a%cb", 0);
  EXPECT_EQ(cad_longitud_cadena(s), 1u);
  cad_concatena(&s, "z");
  EXPECT_STREQ(s, "az");
  quibstr_destruye(&s);
}

TEST_F(Cadenas, Subcadenas) {
  struct Caso {
    const char *texto, *separador;
    std::vector<std::string> piezas;
  } casos[] = {
      {"", "\n", {""}},
      {"a", "\n", {"a"}},
      {"a\n", "\n", {"a", ""}},
      {"\n", "\n", {"", ""}},
      {"\n\n", "\n", {"", "", ""}},
      {"uno\ndos\ntres", "\n", {"uno", "dos", "tres"}},
      {"a\n\nb", "\n", {"a", "", "b"}},
      {"\r\n", "\n", {"\r", ""}},
      {"a--b----c", "--", {"a", "b", "", "c"}},
      {"aaa", "aa", {"", "a"}},  // separators are found left to right
      {"sin", "separador largo", {"sin"}},
  };
  for (const Caso &c : casos) {
    char **lista = nullptr;
    uint32_t n = quibstr_lista_de_subcadenas(c.texto, c.separador, &lista);
    ASSERT_EQ(n, c.piezas.size()) << c.texto;
    ASSERT_NE(lista, nullptr);
    for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(lista[i], c.piezas[i]) << c.texto << " #" << i;
    quibstr_destruyeListaCadenas(n, &lista);
    EXPECT_EQ(lista, nullptr);
  }
}

TEST_F(Cadenas, SubcadenasDeUnTextoLargo) {
  std::string texto;
  for (int i = 0; i < 50000; ++i) texto += "linea " + std::to_string(i) + "\n";
  char **lista = nullptr;
  uint32_t n = quibstr_lista_de_subcadenas(texto.c_str(), "\n", &lista);
  ASSERT_EQ(n, 50001u);
  EXPECT_STREQ(lista[0], "linea 0");
  EXPECT_STREQ(lista[49999], "linea 49999");
  EXPECT_STREQ(lista[50000], "");
  // A piece released by the caller (variable set to NULL) is skipped.
  quibstr_destruye(&lista[7]);
  quibstr_destruyeListaCadenas(n, &lista);
}

// ---- bad input --------------------------------------------------------

// Checks that exactly `cuantos` reports came, all from quibstr.
void espera_informes(const CapturaInformes &captura, size_t cuantos, const char *que) {
  std::vector<prueba::Informe> informes = captura.informes();
  EXPECT_EQ(informes.size(), cuantos) << que;
  for (const prueba::Informe &i : informes) {
    EXPECT_EQ(i.ubicacion, "quibstr") << que;
    EXPECT_GT(i.linea, 0) << que;
  }
}

TEST_F(Cadenas, NuloSeInformaYValeComoVacio) {
  CapturaInformes captura;
  EXPECT_EQ(toma(cad_copia_cadena(nullptr)), "");
  EXPECT_EQ(toma(cad_subcadena_inicial(nullptr, 3)), "");
  EXPECT_EQ(toma(nousar_formatea(nullptr)), "");
  EXPECT_EQ(cad_longitud_cadena(nullptr), 0u);
  EXPECT_EQ(cad_es_subcadena_inicial(nullptr, "a"), 0);
  EXPECT_EQ(cad_es_subcadena_final("abc", nullptr), 1);
  EXPECT_EQ(cad_cadenas_iguales(nullptr, ""), 1);
  EXPECT_EQ(cad_cadenas_iguales_may_o_min("a", nullptr), 0);
  EXPECT_LT(cad_cadenas_compara(nullptr, "a"), 0);
  EXPECT_EQ(cad_cadenas_compara(nullptr, nullptr), 0);  // two reports
  cad_convertir_a_mayusculas(nullptr);
  espera_informes(captura, 12, "texts");
}

TEST_F(Cadenas, VariablesNulasSeInformanSinCambiarNada) {
  CapturaInformes captura;
  cad_concatena(nullptr, "x");
  cad_concatena_n(nullptr, "x", 1);
  char *vacia = nullptr;
  cad_concatena(&vacia, nullptr);  // nothing is made
  EXPECT_EQ(vacia, nullptr);
  cad_suprime_subcadena_final(&vacia, ".h");
  cad_suprime_subcadena_final(nullptr, ".h");
  quibstr_destruye(nullptr);
  quibstr_destruye(&vacia);
  quibstr_destruye_opcional(nullptr);
  espera_informes(captura, 8, "variables");
  captura.limpia();
  quibstr_destruye_opcional(&vacia);  // allowed: not reported
  espera_informes(captura, 0, "optional");

  char *s = cad_copia_cadena("abc");
  cad_concatena(&s, nullptr);
  cad_suprime_subcadena_final(&s, nullptr);
  EXPECT_STREQ(s, "abc");
  espera_informes(captura, 2, "NULL text");
  quibstr_destruye(&s);
}

TEST_F(Cadenas, PunteroAjenoSeInformaYNoSeLibera) {
  CapturaInformes captura;
  // A text that is not ours, with readable zero bytes in front of it.
  char bloque[64] = {};
  std::strcpy(bloque + 32, "ajena");
  char *ajena = bloque + 32;
  quibstr_destruye(&ajena);
  EXPECT_EQ(ajena, bloque + 32);  // left alone
  quibstr_destruye_opcional(&ajena);
  cad_concatena(&ajena, "x");
  cad_suprime_subcadena_final(&ajena, "na");
  EXPECT_STREQ(bloque + 32, "ajena");
  espera_informes(captura, 4, "foreign");

  // A wide string handed to the narrow release is not one of ours either.
  captura.limpia();
  qb_wchar *ancha = widestr_copia(QB_W("w"));
  char *como_estrecha = reinterpret_cast<char *>(ancha);
  quibstr_destruye(&como_estrecha);
  espera_informes(captura, 1, "wide as narrow");
  widestr_nousar_destruye(&ancha, "prueba", __LINE__);
}

TEST_F(Cadenas, SubcadenasConEntradaMala) {
  CapturaInformes captura;
  char **lista = reinterpret_cast<char **>(&lista);  // must be reset to NULL
  EXPECT_EQ(quibstr_lista_de_subcadenas(nullptr, "\n", &lista), 0u);
  EXPECT_EQ(lista, nullptr);
  EXPECT_EQ(quibstr_lista_de_subcadenas("a\nb", "", &lista), 0u);
  EXPECT_EQ(lista, nullptr);
  EXPECT_EQ(quibstr_lista_de_subcadenas("a\nb", nullptr, &lista), 0u);
  EXPECT_EQ(quibstr_lista_de_subcadenas("a\nb", "\n", nullptr), 0u);
  espera_informes(captura, 4, "split");

  captura.limpia();
  quibstr_destruyeListaCadenas(0, &lista);  // the NULL of a failed split: fine
  espera_informes(captura, 0, "empty list");
  quibstr_destruyeListaCadenas(2, &lista);
  quibstr_destruyeListaCadenas(0, nullptr);
  espera_informes(captura, 2, "NULL list");

  // A wrong count is reported, and every piece is still released (the
  // fixture checks the live count).
  captura.limpia();
  uint32_t n = quibstr_lista_de_subcadenas("a\nb\nc", "\n", &lista);
  ASSERT_EQ(n, 3u);
  quibstr_destruyeListaCadenas(1, &lista);
  EXPECT_EQ(lista, nullptr);
  espera_informes(captura, 1, "wrong count");
}

// A writer into the spare room: reserve, write, record.  Each case starts
// from a text (NULL: none), reserves room, writes into it, and records a
// length; the room is first filled with 'Z' so that the NUL the record
// writes is seen, and an append afterwards shows the length was kept.
TEST_F(Cadenas, ReservaEscribeYFijaLaLongitud) {
  struct Caso {
    const char *inicial;  // NULL: cad_reserva_hueco starts the string
    uint32_t hueco;
    std::string escrito;  // written at the end of the text
    uint32_t longitud;    // recorded
    std::string esperado;
  };
  const std::string cien(100, 'x');
  const Caso casos[] = {
      {nullptr, 10, "abcdefghij", 10, "abcdefghij"},
      {nullptr, 0, "", 0, ""},
      {"hola", 0, "", 4, "hola"},
      {"hola", 3, " yo", 7, "hola yo"},
      {"hola", 100, cien, 104, "hola" + cien},  // the string grows, and may move
      {"hola", 8, " mundo!!", 6, "hola m"},     // less than was written
      {"hola mundo", 0, "", 4, "hola"},         // cut within the text
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(std::string(c.inicial ? c.inicial : "(NULL)") + " + " + c.escrito);
    char *s = c.inicial ? cad_copia_cadena(c.inicial) : nullptr;
    const std::string antes = c.inicial ? c.inicial : "";
    char *hueco = cad_reserva_hueco(&s, c.hueco);
    ASSERT_NE(hueco, nullptr);
    ASSERT_EQ(hueco, s + antes.size());
    EXPECT_EQ(std::string(s), antes);  // nothing recorded yet
    std::memset(hueco, 'Z', c.hueco);
    std::memcpy(hueco, c.escrito.data(), c.escrito.size());
    EXPECT_EQ(cad_fija_longitud_tras_escribir(s, c.longitud), CIERTO);
    EXPECT_EQ(std::string(s), c.esperado);
    EXPECT_EQ(cad_longitud_cadena(s), c.esperado.size());
    cad_concatena(&s, "!");
    EXPECT_EQ(std::string(s), c.esperado + "!");
    quibstr_destruye(&s);
  }

  // The room of cad_crea_vacia, filled to its last byte.
  char *s = cad_crea_vacia(8);
  std::memcpy(s, "12345678", 8);
  EXPECT_EQ(cad_fija_longitud_tras_escribir(s, 8), CIERTO);
  cad_concatena(&s, "9");
  EXPECT_STREQ(s, "123456789");
  quibstr_destruye(&s);
}

// What the two calls refuse: reported once each, and the string as it was.
TEST_F(Cadenas, ReservaYFijaRehusanLoQueNoEsSuyo) {
  CapturaInformes captura;
  char *s = cad_copia_cadena("abc");
  // A length past the capacity: first one past any rounding of a small
  // block, then ones that no block of this size reaches.
  for (uint32_t longitud : {4u + 4096u, 0x80000000u, UINT32_MAX}) {
    captura.limpia();
    EXPECT_EQ(cad_fija_longitud_tras_escribir(s, longitud), FALSO) << longitud;
    espera_informes(captura, 1, "length past the capacity");
    EXPECT_EQ(captura.expresiones(),
              std::vector<std::string>{"longitud <= capacidad de la cadena"});
    EXPECT_STREQ(s, "abc");
  }
  // Room that would take the text past the limit.
  captura.limpia();
  char *antes = s;
  EXPECT_EQ(cad_reserva_hueco(&s, 0x7FFFFF00u), nullptr);
  EXPECT_EQ(s, antes);
  char *nada = nullptr;
  EXPECT_EQ(cad_reserva_hueco(&nada, 0x7FFFFF01u), nullptr);
  EXPECT_EQ(nada, nullptr);
  espera_informes(captura, 2, "room past the limit");
  EXPECT_EQ(captura.expresiones(), std::vector<std::string>(2, "longitud de la cadena <= maxima"));

  // NULL, and a text that is not ours.
  captura.limpia();
  char bloque[64] = {};
  std::strcpy(bloque + 32, "ajena");
  char *ajena = bloque + 32;
  EXPECT_EQ(cad_reserva_hueco(nullptr, 4), nullptr);
  EXPECT_EQ(cad_reserva_hueco(&ajena, 4), nullptr);
  EXPECT_EQ(ajena, bloque + 32);
  EXPECT_EQ(cad_fija_longitud_tras_escribir(nullptr, 0), FALSO);
  EXPECT_EQ(cad_fija_longitud_tras_escribir(ajena, 2), FALSO);
  EXPECT_STREQ(bloque + 32, "ajena");
  espera_informes(captura, 4, "NULL and foreign");

  // The string was left as it was: its length is still 3.
  cad_concatena(&s, "d");
  EXPECT_STREQ(s, "abcd");
  quibstr_destruye(&s);
}

}  // namespace
