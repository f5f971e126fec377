// verbix_generado_test.cpp - proof by compiling: C files that embed the
// literals of hard and random texts beside the bytes (or wide units) they
// must stand for, and one made of every directive line the primitives
// write.  The compile check builds them with strict C99 warnings as
// errors and runs them; each program returns nonzero on a mismatch.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "codec.h"
#include "quibstr.h"
#include "soporte.h"
#include "verbix.h"
#include "wideox.h"

namespace {

// A recording text writer: L ends the line, I leaves it open.
void escribe_linea(const char *texto, ctxt_escritor *h) {
  // The handle is really a std::string in disguise, so it must come from escritor below; a handle
  // of the library itself would be misread here.
  reinterpret_cast<std::string *>(h)->append(texto).append("\n");
}
// No newline is added, so several calls can build one line until L closes it.
void escribe_en_linea(const char *texto, ctxt_escritor *h) {
  reinterpret_cast<std::string *>(h)->append(texto);
}
constexpr ctxt_func_escribe L = escribe_linea;
constexpr ctxt_func_escribe I = escribe_en_linea;

// The string must outlive the handle, which is just its address.
ctxt_escritor *escritor(std::string &s) {
  return reinterpret_cast<ctxt_escritor *>(&s);
}

// The generated files share one folder, so the include lines of directivas.c can name their
// headers relative to it.
std::string ruta(const std::string &nombre) {
  return prueba::carpeta_generada("verbix") + "/" + nombre;
}

// A literal is pure printable ASCII and never holds "??".
void comprueba_forma(const std::string &literal) {
  for (unsigned char c : literal) ASSERT_TRUE(c >= 0x20 && c < 0x7F) << literal;
  EXPECT_EQ(literal.find("??"), std::string::npos) << literal;
}

// The hard texts of both primitives: every control character, quotes,
// backslashes, trigraph starts and runs of "?", digits after escapes.
std::vector<std::string> textos_dificiles() {
  // The question marks are escaped so that this source holds no trigraph itself. The pieces after
  // \x01, \x07 and the like are separate literals because a hex escape takes all the hex digits
  // that follow: "\x010" would be one character.
  std::vector<std::string> t = {
      "",
      "\"",
      "\\",
      "\\\"\\\\\"",
      "\"\"",
      "?\?=?\?(?\?/?\?)?\?'?\?<?\?!?\?>?\?-",
      "?\?\?=?\?\?\?/?\?\?\?\?",
      "?",
      "?\\?\"?",
      "\x01"
      "0\x07"
      "1\x1f"
      "2\x7f"
      "3",
      "\n9\t8\r7",
      "a\\nb",
      "$@`~ ",
      std::string(300, '?'),
      std::string(3000, '\\'),
  };
  std::string controles;
  // Starts at 1, because a zero byte would end the text handed over through c_str.
  for (int c = 1; c < 32; ++c) controles += static_cast<char>(c);
  controles += '\x7f';
  t.push_back(controles);
  // A digit right after an escape is the trap: if character 1 were written as \1, the following 7
  // would turn it into \17, one character instead of two.
  for (int c = 1; c < 32; ++c) t.push_back(std::string(1, static_cast<char>(c)) + "7");
  return t;
}

// Fixed-seed texts drawn mostly from the characters that need care.
std::vector<std::string> textos_al_azar(std::mt19937 &azar, int cuantos) {
  // The generator comes by reference, so each call continues its sequence; adding a draw anywhere
  // changes all later texts.
  static const char kDelicados[] = "?\\\"01234567\n\t";
  std::vector<std::string> r;
  for (int k = 0; k < cuantos; ++k) {
    // One text in 25 is long, from 2000 to 4999 characters, and the others have 0 to 89. For 400
    // texts that makes 16 long ones.
    size_t largo = k % 25 == 24 ? 2000 + azar() % 3000 : azar() % 90;
    std::string s;
    for (size_t i = 0; i < largo; ++i) {
      uint32_t x = azar();
      // The lowest bit picks the source and the bits from 8 up pick the character, so the two
      // choices do not share bits. The size less one skips the terminator of kDelicados, and 1 + n
      // % 255 stays within 1 to 255, so no zero byte cuts a text short.
      s += x % 2 ? kDelicados[(x >> 8) % (sizeof kDelicados - 1)]
                 : static_cast<char>(1 + (x >> 8) % 255);
    }
    r.push_back(s);
  }
  return r;
}

// A C program that compares each literal li with the array ei.
std::string programa(const std::string &tipo, const std::string &declaraciones, size_t n,
                     const std::string &cabeceras) {
  // The declarations must define l0 to l(n-1) and e0 to e(n-1) as arrays, not pointers, or sizeof
  // would give the size of a pointer. With "void" as the type the same table serves both narrow
  // and wide literals, since sizes and comparison are in bytes.
  std::string c =
      "/* Literals written by the quoting primitives beside what they must hold. */\n"
      "#include <stdio.h>\n#include <string.h>\n" +
      cabeceras + "\n" + declaraciones + "\nstruct caso {\n  const " + tipo +
      " *literal, *esperado;\n  size_t nl, ne;\n};\n\n"
      "static const struct caso casos[] = {\n";
  for (size_t i = 0; i < n; ++i) {
    std::string k = std::to_string(i);
    c += "    {l" + k + ", e" + k + ", sizeof l" + k + ", sizeof e" + k + "},\n";
  }
  // The sizes are compared first, so memcmp never reads past the shorter array. They include the
  // terminator, so the expected array must end in a zero too. Every case is tried before the
  // program returns, and each mismatch prints its index.
  c += "};\n\n"
       "int main(void) {\n"
       "  int mal = 0;\n"
       "  size_t i;\n"
       "  for (i = 0; i < sizeof casos / sizeof casos[0]; ++i) {\n"
       "    if (casos[i].nl != casos[i].ne ||\n"
       "        memcmp(casos[i].literal, casos[i].esperado, casos[i].nl) != 0) {\n"
       "      printf(\"literal %u differs\\n\", (unsigned)i);\n"
       "      mal = 1;\n"
       "    }\n"
       "  }\n"
       "  return mal;\n"
       "}\n";
  return c;
}

TEST(VerbixGenerado, LiteralesEstrechos) {
  std::mt19937 azar(20240611u);
  std::vector<std::string> textos = textos_dificiles();
  std::string altos;
  for (int c = 0x80; c < 0x100; ++c) altos += static_cast<char>(c);
  textos.push_back(altos);
  for (const std::string &s : textos_al_azar(azar, 400)) textos.push_back(s);

  std::string decl;
  for (size_t i = 0; i < textos.size(); ++i) {
    std::string literal = prueba::toma(utilagco_dame_cadena_entrecomillada(textos[i].c_str()));
    comprueba_forma(literal);
    std::string k = std::to_string(i);
    decl += "static const char l" + k + "[] = " + literal + ";\n";
    decl += "static const unsigned char e" + k + "[] = " + prueba::bytes_c(textos[i]) + ";\n";
  }
  prueba::escribe_fichero(ruta("literales.c"), programa("void", decl, textos.size(), ""));
}

// ---- wide literals -------------------------------------------------------

struct TextoAncho {
  std::string narrow;
  std::u16string esperado;
};

// Per system: the wchar_t array a wide literal must give (UTF-16 units
// where wchar_t has 16 bits, Windows; code points where it has 32, Linux),
// texts of the narrow encoding with the wide text each stands for, and a
// random narrow character.
#if defined(_WIN32)
std::string wchar_c(const std::u16string &t) {
  return prueba::unidades_c(t);
}

// Code page 1252 (wine runs with LC_ALL=C).
const TextoAncho kTextosNoAscii[] = {
    {"\xe9"
     "A\xa0\xff\x80\x9f",
     u"\u00e9A\u00a0\u00ff\u20ac\u0178"},
    {"\xbf"
     "0\xe9"
     "f",
     u"\u00bf0\u00e9f"},
};

// Any byte but NUL.
std::string caracter_al_azar(uint32_t x) {
  return std::string(1, static_cast<char>(1 + x % 255));
}
#else
std::string wchar_c(const std::u16string &t) {
  std::string r = "{";
  char b[16];
  const qb_wchar *p = reinterpret_cast<const qb_wchar *>(t.data());
  for (const qb_wchar *e = p + t.size(); p < e;) {
    const zundra_codec::Paso paso = zundra_codec::utf16_paso(p, e);
    std::snprintf(b, sizeof b, "0x%lx,", static_cast<unsigned long>(paso.punto));
    r += b;
    p += paso.largo;
  }
  return r + "0x0}";
}

const TextoAncho kTextosNoAscii[] = {
    {"\xc3\xa9"
     "A\xc2\xa0\xc3\xbf\xe2\x82\xac",
     u"\u00e9A\u00a0\u00ff\u20ac"},
    {"\xc2\x80\xc2\x9f"
     "7\xc2\x85"
     "0",
     u"\u0080\u009f7\u00850"},
    {"\xf0\x9f\x98\x80"
     "F\xf4\x8f\xbf\xbf"
     "0",
     u"\U0001F600F\U0010FFFF0"},
    {"\xef\xbf\xbd\xef\xbf\xbf\xed\x9f\xbf\xee\x80\x80", u"\ufffd\uffff\ud7ff\ue000"},
};

std::string utf8_de(char32_t c) {
  std::u16string u;
  if (c >= 0x10000) {
    u += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    u += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  } else {
    u += static_cast<char16_t>(c);
  }
  return prueba::utf8(u);
}

// A code point of one of the ranges, in UTF-8.
std::string caracter_al_azar(uint32_t x) {
  static const char32_t kTramos[][2] = {{1, 0x7F},       {0x80, 0x9F},     {0xA0, 0xFF},
                                        {0x100, 0xD7FF}, {0xE000, 0xFFFF}, {0x10000, 0x10FFFF},
                                        {'0', '9'},      {'?', '?'}};
  const char32_t *tramo = kTramos[x % 8];
  return utf8_de(tramo[0] + (x >> 3) % (tramo[1] - tramo[0] + 1));
}
#endif

TEST(VerbixGenerado, LiteralesAnchos) {
  std::vector<TextoAncho> casos;
  for (const std::string &s : textos_dificiles()) casos.push_back({s, prueba::u16(s)});
  casos.insert(casos.end(), std::begin(kTextosNoAscii), std::end(kTextosNoAscii));

  // Random texts: their expected units are the narrow text's conversion.
  std::mt19937 azar(7u);
  for (int k = 0; k < 300; ++k) {
    std::string s;
    size_t largo = k % 30 == 29 ? 1500 : azar() % 40;
    for (size_t i = 0; i < largo; ++i) {
      uint32_t x = azar();
      s += caracter_al_azar(x);
    }
    qb_wchar *w = utunicode_ANSI_a_UNICODE(s.c_str());
    casos.push_back({s, prueba::de_wc(w)});
    widestr_nousar_destruye(&w, "verbix_generado_test", __LINE__);
  }

  std::string decl;
  for (size_t i = 0; i < casos.size(); ++i) {
    std::string literal =
        prueba::toma(utilagco_dame_cadena_u_entrecomillada(casos[i].narrow.c_str()));
    comprueba_forma(literal);
    std::string k = std::to_string(i);
    decl += "static const wchar_t l" + k + "[] = " + literal + ";\n";
    decl += "static const wchar_t e" + k + "[] = " + wchar_c(casos[i].esperado) + ";\n";
  }
  prueba::escribe_fichero(ruta("literales_anchos.c"),
                          programa("void", decl, casos.size(), "#include <stddef.h>\n"));
}

// ---- directive lines -----------------------------------------------------

TEST(VerbixGenerado, Directivas) {
  // Headers for the include lines, each defining a macro that main checks.
  std::filesystem::create_directories(ruta("verbix_sub"));
  // The last two headers serve the extension given as "h" and as ".h": both must yield a name with
  // a single dot, or the include would not be found.
  const char *cabeceras[][2] = {
      {"verbix_cabecera.h", "VERBIX_CABECERA"}, {"verbix_sub/verbix_sub.h", "VERBIX_SUB"},
      {"verbix_angulo.h", "VERBIX_ANGULO"},     {"verbix con blanco.h", "VERBIX_BLANCO"},
      {"verbix_ext.h", "VERBIX_EXT"},           {"verbix_ext2.h", "VERBIX_EXT2"},
  };
  for (const auto &c : cabeceras) {
    prueba::escribe_fichero(
        ruta(c[0]), std::string("/* included by directivas.c */\n#define ") + c[1] + " 1\n");
  }
  const std::vector<std::string> textos = textos_dificiles();

  std::string s = "/* Directive lines written by the writing primitives. */\n";
  // The handle points at s itself, so text from the primitives and text appended directly later
  // end up in one file, in order.
  ctxt_escritor *h = escritor(s);
  utilagco_escribe_separacion_funciones(h, L);
  utilagco_escribe_include(h, "verbix_cabecera.h", L);
  utilagco_escribe_include(h, "verbix_sub\\verbix_sub.h", L);
  utilagco_escribe_include(h, "<verbix_angulo.h>", L);
  utilagco_escribe_include(h, "verbix con blanco.h", L);
  utilagco_escribe_include(h, "<stddef.h>", L);
  utilagco_escribe_include_con_ext(h, "verbix_ext", "h", L);
  utilagco_escribe_include_con_ext(h, "verbix_ext2", ".h", L);
  for (const std::string &t : textos) {
    utilagco_escribe_pragma_version(h, t.c_str(), L, I);
    utilagco_escribe_pragma_acceso_fichero(h, t.c_str(), 4294967295u, t.c_str(), L);
    utilagco_escribe_pragma_acceso_linea_fichero(h, t.c_str(), 0, 4294967295u, "\\\\nodo", L);
  }
  // Null texts are accepted here and written as "-", as the check at the end shows.
  utilagco_escribe_pragma_acceso_fichero(h, nullptr, 1, nullptr, L);
  utilagco_escribe_pragma_acceso_linea_fichero(h, nullptr, 1, 2, nullptr, L);
  utilagco_escribe_pragma_message(h, "verbix: \"pragma message\" ?\?= \\ \t\x7f\xe9 0", L);
  // An active #error would stop the compilation. Inside the skipped group the lines are still
  // split into tokens, so a badly quoted text can still be noticed.
  L("#if 0", h);
  for (const std::string &t : textos) utilagco_escribe_error(h, t.c_str(), L);
  L("#endif", h);
  utilagco_escribe_separacion_funciones(h, L);
  // Names that are not C identifiers are adapted: "valor maximo" becomes valor_maximo and "9cero"
  // gets a leading underscore, while "_abc" stays as it is. The checks in main use these results.
  utilagco_escribe_define_unsigned_long(h, "valor maximo", 4294967295u, L, I);
  utilagco_escribe_define_unsigned_long(h, "9cero", 0, L, I);
  utilagco_escribe_define_unsigned_long(h, "_abc", 5, L, I);
  utilagco_escribe_define_macro_mayusculas(h, "macro-vacia", L, I);
  // Gives _1__: one underscore before the digit, one for the dot and one for the byte 0xE9.
  utilagco_escribe_define_macro_mayusculas(h, "1.\xe9", L, I);
  // Must come before the uses below, which then expand to declarations. The semicolon is part of
  // the macro because the written line has none.
  L("#define RECURSO(n) extern int recurso_##n;", h);
  utilagco_escribe_uso_macro_recurso_mayusculas(h, "icono.principal", L);
  utilagco_escribe_uso_macro_recurso_mayusculas(h, "9", L);
  utilagco_escribe_uso_macro_recurso_mayusculas(h, "", L);
  // Defines the macro as extern and then uses it in a declaration, so both calls must write the
  // same name.
  I("#define ", h);
  utilagco_escribe_macro_dll(h, "mi proyecto", I);
  L(" extern", h);
  utilagco_escribe_macro_dll(h, "mi proyecto", I);
  L(" int exportada;", h);
  // The two macros give the written calls a value that main can check: a plain number for the
  // first, an array initializer for the second.
  L("#define MSGLOCAL_ORIGINAL(v) (v)", h);
  L("#define MSG_ORIGINAL(a, b) {(a), (b)}", h);
  I("static const unsigned long local = ", h);
  utilagco_escribe_msglocal_original(h, 4294967295u, I);
  L(";", h);
  I("static const unsigned long mensaje[] = ", h);
  utilagco_escribe_msg_original(h, 7, 4294967295u, I);
  L(";", h);
  // Missing headers or macros stop the compilation through #error, whereas wrong values show when
  // the program runs: the negation turns all equalities true into exit status 0.
  s += "\n"
       "#if !defined(VERBIX_CABECERA) || !defined(VERBIX_SUB) || !defined(VERBIX_ANGULO) || \\\n"
       "    !defined(VERBIX_BLANCO) || !defined(VERBIX_EXT) || !defined(VERBIX_EXT2) || \\\n"
       "    !defined(MACRO_VACIA) || !defined(_1__)\n"
       "#error \"a header or a macro is missing\"\n"
       "#endif\n"
       "\n"
       "int main(void) {\n"
       "  return !(valor_maximo == 4294967295UL && _9cero == 0UL && _abc == 5UL &&\n"
       "           local == 4294967295UL && mensaje[0] == 7UL &&\n"
       "           mensaje[1] == 4294967295UL);\n"
       "}\n";
  // Written before the checks below, so the file exists even if one of them fails.
  prueba::escribe_fichero(ruta("directivas.c"), s);

  // The pragma lines are guarded by _MSC_VER, so the compiler only reads
  // their tokens; the lines themselves are the documented ones.
  EXPECT_NE(s.find("#pragma comment(user, \"acceso_fichero - - 1\")\n"), std::string::npos);
  // The include was asked for with a backslash and must come out with a slash.
  EXPECT_NE(s.find("#include \"verbix_sub/verbix_sub.h\"\n"), std::string::npos);
  // The newline on each side pins the whole line, so the macro is defined with nothing after its
  // name.
  EXPECT_NE(s.find("\n#define _1__\n"), std::string::npos);
}

}  // namespace
