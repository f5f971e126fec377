// Tests of the quoted string literals: the splitter (narrow and wide) and
// the lines function, as exact strings, with their reports; and C files
// that embed the literals and check that they compile to the input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec.h"
#include "soporte.h"
#include "zundra.h"

namespace {

// Both call helpers pass these four blanks unless a test gives its own. In the splitter the flag
// only decides whether the first piece gets them; later pieces are indented either way, as the
// cases "81" and "81 indentado" show.
const std::string kIndentacion = "    ";
const std::string kUbicacion = "utilgen (ZUNDRA.DLL)";
// Reports are compared character by character, so these must match the text of the check exactly,
// including the backslash that stays before the double quote inside the single quotes.
const std::string kComillaInicial = "cadena_entrecomillada[0] == '\\\"'";
const std::string kComillaFinal = "cadena_entrecomillada[longitud - 1] == '\\\"'";

std::string q(const std::string &texto) {
  return "\"" + texto + "\"";
}

std::string repite(const std::string &trozo, size_t veces) {
  std::string r;
  for (size_t i = 0; i < veces; ++i) r += trozo;
  return r;
}

// Exactly 80 characters, the longest interior that stays in one piece. As the digits repeat every
// ten, a cut one place off shows at once in the failing text.
const std::string kDigitos80 = repite("0123456789", 8);

// What a call gave, the reports it made, and whether it left any
// temporary alive (the result itself is released here).
struct Salida {
  bool nulo;
  std::string texto;
  std::vector<prueba::Informe> informes;
};

template <class F>
Salida llama(F funcion) {
  // The count is taken before the call and compared after toma has released the result, so a
  // temporary left by the function is the only thing that can make the two differ.
  prueba::Vivos antes = prueba::vivos();
  prueba::CapturaInformes captura;
  char *r = funcion();
  // The order of these initialisers matters: a braced list is evaluated left to right, so r is
  // tested for null before toma releases it, and the reports are read last.
  Salida s{r == nullptr, prueba::toma(r), captura.informes()};
  EXPECT_EQ(prueba::describe(antes), prueba::describe(prueba::vivos()));
  return s;
}

// Here ancho picks one of two functions, hence a bool; indentar is handed on untouched so that
// values such as 2 and -1 reach the function under test.
Salida divide(const char *entrada, qb_logico indentar, bool ancho,
              const std::string &indentacion = kIndentacion) {
  return llama([&] {
    return ancho ? utilgen_cadena_unicode_entrecomillada_para_generacion_codigo(
                       entrada, indentacion.c_str(), indentar)
                 : utilgen_cadena_entrecomillada_para_generacion_codigo(
                       entrada, indentacion.c_str(), indentar);
  });
}

// Unlike the splitter, one function serves both forms, so ancho is passed as a qb_logico and a
// test can show that 2 does not ask for the wide form.
Salida lineas(const char *texto, qb_logico indentar, qb_logico ancho) {
  return llama([&] {
    return utilgen_dame_lineas_entrecomilladas_para_generacion_codigo(texto, kIndentacion.c_str(),
                                                                      indentar, ancho);
  });
}

// The order of the reports is kept, so comparing this list also checks that the opening quote is
// reported before the closing one.
std::vector<std::string> expresiones(const Salida &s) {
  std::vector<std::string> r;
  for (const prueba::Informe &i : s.informes) r.push_back(i.expresion);
  return r;
}

// The empty test has to come first: back() on an empty string is undefined, and the condition
// stops before reaching it.
bool acaba_en_salto(const std::string &s) {
  return !s.empty() && s.back() == '\n';
}

// ---- splitter ----------------------------------------------------------

struct CasoDivision {
  const char *nombre;
  std::string entrada;
  qb_logico indentar;
  bool ancho;
  std::string esperado;
};

// The limit counts the interior without its quotes. With 85 characters, the 80 digits make the
// first literal, then come a newline, the indentation and "ABCDE" as the second; a C compiler
// joins adjacent literals, so the value is unchanged. At 160 there are two full pieces and no
// empty third one.
TEST(Divide, CortaCada80CaracteresDelInterior) {
  const std::string a80 = repite("a", 80), b80 = repite("b", 80);
  const std::string &I = kIndentacion;
  const std::vector<CasoDivision> casos = {
      {"corto", q("abc"), 0, false, q("abc")},
      {"corto indentado", q("abc"), 1, false, I + q("abc")},
      {"bandera 2 no indenta", q("abc"), 2, false, q("abc")},
      {"bandera -1 no indenta", q("abc"), -1, false, q("abc")},
      {"corto ancho", q("abc"), 0, true, "L" + q("abc")},
      {"corto ancho indentado", q("abc"), 1, true, I + "L" + q("abc")},
      {"solo las comillas", q(""), 0, false, q("")},
      {"una sola comilla", "\"", 0, false, "\""},
      {"escape en corto, intacto", q("a\\\"b"), 0, false, q("a\\\"b")},
      {"80, sin cortar", q(kDigitos80), 0, false, q(kDigitos80)},
      {"80 ancho, sin cortar", q(kDigitos80), 1, true, I + "L" + q(kDigitos80)},
      // An escape shows whether the primitive quoted the text again: up to
      // 80 characters it is not called, from 81 on every piece goes to it.
      {"80 con escape, intacto", q(repite("a", 78) + "\\\""), 0, false,
       q(repite("a", 78) + "\\\"")},
      {"81 con escape, citado", q(repite("a", 79) + "\\\""), 0, false,
       q(repite("a", 79) + "\\\\") + "\n" + I + q("\\\"")},
      {"81", q(kDigitos80 + "x"), 0, false, q(kDigitos80) + "\n" + I + q("x")},
      {"81 indentado", q(kDigitos80 + "x"), 1, false, I + q(kDigitos80) + "\n" + I + q("x")},
      {"85", q(kDigitos80 + "ABCDE"), 0, false, q(kDigitos80) + "\n" + I + q("ABCDE")},
      {"85 ancho", q(kDigitos80 + "ABCDE"), 0, true,
       "L" + q(kDigitos80) + "\n" + I + "L" + q("ABCDE")},
      {"85 ancho indentado", q(kDigitos80 + "ABCDE"), 1, true,
       I + "L" + q(kDigitos80) + "\n" + I + "L" + q("ABCDE")},
      {"160, dos trozos", q(a80 + b80), 0, false, q(a80) + "\n" + I + q(b80)},
      {"161, tres trozos", q(a80 + b80 + "c"), 0, false,
       q(a80) + "\n" + I + q(b80) + "\n" + I + q("c")},
      // In a long input an escape already written is plain text, cut at
      // the 80-character mark like anything else and quoted again.
      {"escape cortado en largo", q(repite("a", 79) + "\\\"" + repite("b", 10)), 0, false,
       q(repite("a", 79) + "\\\\") + "\n" + I + q("\\\"" + repite("b", 10))},
  };
  for (const CasoDivision &c : casos) {
    SCOPED_TRACE(c.nombre);
    Salida s = divide(c.entrada.c_str(), c.indentar, c.ancho);
    EXPECT_EQ(c.esperado, s.texto);
    // This holds for the one-character input too: its single quote is both the first and the last
    // character, so both checks pass.
    EXPECT_TRUE(s.informes.empty());
    EXPECT_FALSE(acaba_en_salto(s.texto));
  }
}

// The indentation is free text and not a number of blanks: a tab and a C comment are repeated
// before both pieces, ahead of the L in the wide form.
TEST(Divide, LaIndentacionVaTalCualAunVacia) {
  Salida s = divide(q(kDigitos80 + "x").c_str(), 1, false, "");
  EXPECT_EQ(q(kDigitos80) + "\n" + q("x"), s.texto);
  s = divide(q(kDigitos80 + "x").c_str(), 1, true, "\t/*i*/");
  EXPECT_EQ("\t/*i*/L" + q(kDigitos80) + "\n\t/*i*/L" + q("x"), s.texto);
}

// A missing quote is reported but does not stop the work. Short input comes back as it was given.
// The long case has 87 characters: dropping X and Y leaves 85, which are cut into 80 and 5 and
// quoted, so the result is well formed although the input was not.
TEST(Divide, SinComillasInformaYSigue) {
  struct Caso {
    const char *nombre;
    std::string entrada;
    std::vector<std::string> informes;
    std::string esperado;
  };
  const std::vector<Caso> casos = {
      {"sin ninguna", "abc", {kComillaInicial, kComillaFinal}, "abc"},
      {"sin la final", "\"abc", {kComillaFinal}, "\"abc"},
      {"sin la inicial", "abc\"", {kComillaInicial}, "abc\""},
      // A long input loses its first and last characters whatever they are.
      {"larga sin ninguna",
       "X" + kDigitos80 + "ABCDE" + "Y",
       {kComillaInicial, kComillaFinal},
       q(kDigitos80) + "\n" + kIndentacion + q("ABCDE")},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nombre);
    Salida s = divide(c.entrada.c_str(), 0, false);
    EXPECT_EQ(c.esperado, s.texto);
    EXPECT_EQ(c.informes, expresiones(s));
    for (const prueba::Informe &i : s.informes) {
      EXPECT_EQ(kUbicacion, i.ubicacion);
      // The line number only has to be positive, so moving the check within its source does not
      // break these tests.
      EXPECT_GT(i.linea, 0);
    }
  }
}

TEST(Divide, EntradaVaciaNoMiraAntesDelTexto) {
  // A double quote right before the empty text: looking at the character
  // before the start would see it and miss the report.
  const char memoria[] = "\"";
  // The array holds the quote and its terminator, so this points at the terminator: an empty text
  // whose preceding byte can be read and is a quote. An index of length minus one would land on
  // that byte.
  const char *vacia = memoria + 1;
  for (bool ancho : {false, true}) {
    Salida s = divide(vacia, 1, ancho);
    // Empty input still gets its prefix: the indentation, because the flag is 1, and the L in the
    // wide form, with no quotes after it.
    EXPECT_EQ(kIndentacion + (ancho ? "L" : ""), s.texto);
    EXPECT_EQ((std::vector<std::string>{kComillaInicial, kComillaFinal}), expresiones(s));
  }
}

// A null text gives a new string and both reports, as an empty one does. The lines function
// behaves differently: it returns null for a null text.
TEST(Divide, EntradaNulaEsComoLaVacia) {
  Salida s = divide(nullptr, 0, true);
  EXPECT_FALSE(s.nulo);
  EXPECT_EQ("L", s.texto);
  EXPECT_EQ((std::vector<std::string>{kComillaInicial, kComillaFinal}), expresiones(s));
}

// ---- lines function ----------------------------------------------------

TEST(Lineas, UnLiteralPorLinea) {
  struct Caso {
    const char *nombre;
    std::string texto;
    qb_logico indentar, ancho;
    std::string esperado;
  };
  const std::string &I = kIndentacion;
  // At 100 characters this is past the splitter's limit of 80, so the cases using it show that the
  // lines function does not cut long lines.
  const std::string largo = repite("0123456789", 10);
  const std::vector<Caso> casos = {
      {"una linea", "abc", 0, 0, q("abc")},
      {"una linea nunca se indenta", "abc", 1, 0, q("abc")},
      {"una linea ancha", "abc", 1, 1, "L" + q("abc")},
      {"dos lineas", "abc\nde", 0, 0, q("abc\\n") + "\n" + I + q("de")},
      {"dos lineas indentadas", "abc\nde", 1, 0, I + q("abc\\n") + "\n" + I + q("de")},
      {"bandera 2 no indenta", "abc\nde", 2, 0, q("abc\\n") + "\n" + I + q("de")},
      {"dos lineas anchas", "abc\nde", 0, 1, "L" + q("abc\\n") + "\n" + I + "L" + q("de")},
      {"dos lineas anchas indentadas", "abc\nde", 1, 1,
       I + "L" + q("abc\\n") + "\n" + I + "L" + q("de")},
      {"ancho solo con 1", "abc\nde", 0, 2, q("abc\\n") + "\n" + I + q("de")},
      {"linea larga sin cortar", largo, 0, 0, q(largo)},
      {"linea larga entre otras", "x\n" + largo, 0, 0, q("x\\n") + "\n" + I + q(largo)},
      {"comilla y barra", "a\"b\\c", 0, 0, q("a\\\"b\\\\c")},
      {"salto al final", "abc\n", 0, 0, q("abc\\n") + "\n" + I + q("")},
      {"texto vacio", "", 1, 0, q("")},
      {"solo saltos", "\n\n", 0, 0, q("\\n") + "\n" + I + q("\\n") + "\n" + I + q("")},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nombre);
    Salida s = lineas(c.texto.c_str(), c.indentar, c.ancho);
    EXPECT_EQ(c.esperado, s.texto);
    EXPECT_TRUE(s.informes.empty());
    EXPECT_FALSE(acaba_en_salto(s.texto));
  }
}

TEST(Lineas, TextoNuloNoDaNingunaLinea) {
  for (qb_logico ancho : {0, 1}) {
    Salida s = lineas(nullptr, 1, ancho);
    EXPECT_TRUE(s.nulo);
    // quibstr reports the NULL it was given; this unit reports the empty
    // split.
    int nuestros = 0;
    // Reports are filtered by location, so the count covers this unit's own check and does not
    // depend on how many reports quibstr adds.
    for (const prueba::Informe &i : s.informes) {
      if (i.ubicacion == kUbicacion) {
        EXPECT_EQ("num_subcadenas > 0", i.expresion);
        ++nuestros;
      }
    }
    EXPECT_EQ(1, nuestros);
  }
}

// ---- the literals compiled ---------------------------------------------
//
// Each case embeds a result as the initialiser of an array and the bytes
// (or wide units) it must compile to; the program compares them.

class ProgramaC {
 public:
  // The width is fixed for the whole program, because compara is written once with one element
  // type; narrow and wide cases need separate programs.
  explicit ProgramaC(bool ancho) : ancho_(ancho) {}

  // The literal may span several lines, which the compiler joins into one initialiser. esperado_c
  // must be a braced list ending in 0, because the array made from the literal also holds its
  // terminator and the two sizes are compared first.
  void anyade(const std::string &literal, const std::string &esperado_c) {
    // One number ties a case together: the first call defines obtenido_0 and esperado_0 and adds a
    // call of compara with 0, the number printed if that case fails.
    const std::string n = std::to_string(casos_++);
    cuerpo_ += std::string("static const ") + (ancho_ ? "wchar_t" : "char") + " obtenido_" + n +
               "[] =\n" + literal + ";\nstatic const " +
               (ancho_ ? "unsigned long" : "unsigned char") + " esperado_" + n +
               "[] = " + esperado_c + ";\n\n";
    // Lengths come from sizeof and not from a search for the terminator, so a result that is too
    // long or too short is caught even if its first units agree.
    principal_ += "    fallos += compara(" + n + ", obtenido_" + n + ", sizeof obtenido_" + n +
                  " / sizeof obtenido_" + n + "[0], esperado_" + n + ", sizeof esperado_" + n +
                  " / sizeof esperado_" + n + "[0]);\n";
  }

  // Call this after the last anyade: the file is put together from what has been gathered so far.
  // The arrays come first, then compara, then main, which returns the number of failed cases, so 0
  // means that all matched.
  void escribe(const std::string &nombre) const {
    const char *tipo = ancho_ ? "wchar_t" : "char";
    const char *tipo_esperado = ancho_ ? "unsigned long" : "unsigned char";
    // Narrow units are compared through unsigned char because char may be signed: byte 0xF1 would
    // be -15 and turn into a huge unsigned long, differing from the expected 241.
    std::string c = "#include <stddef.h>\n#include <stdio.h>\n\n" + cuerpo_ +
                    "static int compara(int caso, const " + tipo + " *obtenido, size_t n, const " +
                    tipo_esperado +
                    " *esperado, size_t m) {\n"
                    "    size_t i;\n"
                    "    if (n != m) {\n"
                    "        printf(\"case %d: %u units instead of %u\\n\", caso, (unsigned)n, "
                    "(unsigned)m);\n"
                    "        return 1;\n"
                    "    }\n"
                    "    for (i = 0; i < n; ++i) {\n"
                    "        if ((unsigned long)(" +
                    (ancho_ ? "obtenido[i]" : "(unsigned char)obtenido[i]") +
                    ") != (unsigned long)esperado[i]) {\n"
                    "            printf(\"case %d differs at %u\\n\", caso, (unsigned)i);\n"
                    "            return 1;\n"
                    "        }\n"
                    "    }\n"
                    "    return 0;\n"
                    "}\n\n"
                    "int main(void) {\n"
                    "    int fallos = 0;\n" +
                    principal_ + "    return fallos;\n}\n";
    prueba::escribe_fichero(prueba::carpeta_generada("literales") + "/" + nombre, c);
  }

 private:
  bool ancho_;
  int casos_ = 0;
  // Two texts grow side by side because they end up in different places: the array definitions at
  // file level, the calls inside main.
  std::string cuerpo_, principal_;
};

// The wide form of a text as the compiler's wchar_t holds it: UTF-16 units
// where wchar_t has 16 bits (Windows), code points where it has 32.
std::string anchos_c(const std::u16string &texto) {
  // This is not a template, so the compiler still checks the branch it discards; both must compile
  // on both platforms.
  if constexpr (sizeof(wchar_t) == 2) {
    return prueba::unidades_c(texto);
  } else {
    std::string r = "{";
    const qb_wchar *p = reinterpret_cast<const qb_wchar *>(texto.data());
    for (const qb_wchar *e = p + texto.size(); p < e;) {
      // A step may take more than one unit: U+1F600 is stored as the pair D83D DE00, gives the
      // single value 128512UL and moves p on by two.
      const zundra_codec::Paso paso = zundra_codec::utf16_paso(p, e);
      r += std::to_string(static_cast<unsigned long>(paso.punto)) + "UL,";
      p += paso.largo;
    }
    // The final 0 stands for the terminator of the literal, so an empty text gives {0}, an array
    // of one element.
    return r + "0}";
  }
}

// Each char is widened on its own, which is right for ASCII only; a byte above 127 would not
// become the character it stands for.
std::u16string ascii_a_u16(const std::string &texto) {
  return std::u16string(texto.begin(), texto.end());
}

// The raw result belongs to the caller, who passes it to toma. Reports and leftovers are not
// checked here; the tests that go through divide do that.
char *divide_de(const std::string &entrada, qb_logico indentar, bool ancho) {
  return ancho ? utilgen_cadena_unicode_entrecomillada_para_generacion_codigo(
                     entrada.c_str(), kIndentacion.c_str(), indentar)
               : utilgen_cadena_entrecomillada_para_generacion_codigo(
                     entrada.c_str(), kIndentacion.c_str(), indentar);
}

// Interiors with nothing to escape, of the lengths around the cuts.
std::vector<std::string> interiores_simples() {
  const std::string frase = "El veloz murcielago hindu comia feliz cardillo y kiwi 0123456789 ";
  std::vector<std::string> r;
  for (size_t n : {0, 1, 79, 80, 81, 85, 159, 160, 161, 1000, 5000}) {
    // The phrase has 65 characters, and one repetition more than n / 65 is always enough: for 160,
    // three give 195, cut back to 160. As 65 does not divide 80, neighbouring pieces differ, and a
    // lost or swapped one would show.
    r.push_back(repite(frase, n / frase.size() + 1).substr(0, n));
  }
  return r;
}

// Texts that the lines function must give back exactly, escapes and all.
std::vector<std::string> textos_narrow() {
  std::string todos;
  // Starts at 1 because a zero byte would end the C string. The run includes the newline, the
  // quote and the backslash, so this text is split and escaped too.
  for (int b = 1; b < 256; ++b) todos += static_cast<char>(b);
  // Two spellings here must be kept. The escaped question marks stop this source from holding
  // trigraphs itself, while the text still does. The breaks after some hexadecimal escapes end
  // them: \x takes all the hex digits that follow, so a 7 right after \x01 would join it.
  return {"abc",
          "",
          "\n",
          "abc\n",
          "abc\nde",
          "a\"b\\c\n\"\"\\\\",
          "?\?= ?\?/ ?\?' ?\?( ?\?) ?\?! ?\?< ?\?> ?\?- ?\?\?= ?\?\n?\?",
          "\t\r\v\f\a\b\x7f\n\x01"
          "7\x1b[0m",
          "\xc3\xb1 \xe2\x82\xac \xff\xfe\x80",
          repite("0123456789", 30) + "\n" + repite("x", 200),
          todos};
}

TEST(Compilados, LiteralesEstrechos) {
  ProgramaC programa(false);
  for (const std::string &interior : interiores_simples()) {
    // The indentation falls outside the quotes, so both flags must compile to the same bytes and
    // share one expected value.
    for (qb_logico indentar : {0, 1}) {
      programa.anyade(prueba::toma(divide_de(q(interior), indentar, false)),
                      prueba::bytes_c(interior));
    }
  }
  for (const std::string &texto : textos_narrow()) {
    for (qb_logico indentar : {0, 1}) {
      programa.anyade(prueba::toma(utilgen_dame_lineas_entrecomilladas_para_generacion_codigo(
                          texto.c_str(), kIndentacion.c_str(), indentar, 0)),
                      prueba::bytes_c(texto));
    }
  }
  programa.escribe("lit_estrecho.c");
}

// The two members must describe the same text: estrecho is the input of the lines function and
// ancho gives the expected units, so change them together.
struct Texto {
  std::string estrecho;  // in the narrow code page of the target
  std::u16string ancho;  // what it stands for
};

// A text outside ASCII in the target's narrow encoding.
#if defined(_WIN32)
// The ANSI code page is 1252 under wine with LC_ALL=C.
const Texto kTextoNoAscii = {
    "Espa\xf1"
    "a \x80 \xe9\n\xfc\x9c\xa0"
    "f",
    u"Espa\u00f1a \u20ac \u00e9\n\u00fc\u0153\u00a0f"};
#else
// Narrow text is UTF-8 on Linux.
const Texto kTextoNoAscii = {
    "Espa\xc3\xb1"
    "a \xe2\x82\xac\n\xf0\x9f\x98\x80"
    "f\xc2\xa0",
    u"Espa\u00f1a \u20ac\n\U0001F600f\u00a0"};
#endif

TEST(Compilados, LiteralesAnchos) {
  ProgramaC programa(true);
  for (const std::string &interior : interiores_simples()) {
    for (qb_logico indentar : {0, 1}) {
      programa.anyade(prueba::toma(divide_de(q(interior), indentar, true)),
                      anchos_c(ascii_a_u16(interior)));
    }
  }
  // The expected side is written by hand or widened from ASCII, never taken from the function
  // under test. The long line of 200 characters again stays in one literal.
  std::vector<Texto> textos = {
      {"abc", u"abc"},
      {"", u""},
      {"abc\n", u"abc\n"},
      {"a\"b\\c\nd\te\x01"
       "7",
       u"a\"b\\c\nd\te\x01"
       "7"},
      {"?\?= ?\?/\n?\?'", u"?\?= ?\?/\n?\?'"},
      {repite("abcdefghij", 20) + "\nfin", ascii_a_u16(repite("abcdefghij", 20) + "\nfin")},
      kTextoNoAscii,
  };
  for (const Texto &t : textos) {
    for (qb_logico indentar : {0, 1}) {
      programa.anyade(prueba::toma(utilgen_dame_lineas_entrecomilladas_para_generacion_codigo(
                          t.estrecho.c_str(), kIndentacion.c_str(), indentar, 1)),
                      anchos_c(t.ancho));
    }
  }
  programa.escribe("lit_ancho.c");
}

}  // namespace
