// verbix_test.cpp - the exact wording of every code-writing primitive, the
// writer each line goes through, the escaping of literals, and what bad
// input gives.
#include "verbix.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frontera.h"
#include "graba.h"
#include "quibtxt.h"
#include "soporte.h"
#include "verbix_interno.h"

namespace {

using Llamada = void (*)(ctxt_escritor *h);

std::string graba(Llamada llamada) {
  std::string s;
  llamada(reinterpret_cast<ctxt_escritor *>(&s));
  return s;
}

// One row of the wording table. esperado is a std::string, unlike the plain pointers of Rechazo,
// because many rows build it by concatenating kPragma, kFinPragma or kEstrellas.
struct Caso {
  const char *nombre;
  Llamada llamada;
  std::string esperado;
};

// The parentheses matter: they choose the count-and-character constructor, giving 76 asterisks.
// With the slash at each end the separator is a comment line of 78 characters.
const std::string kEstrellas(76, '*');
const std::string kPragma = "L[#if defined(_MSC_VER)]";
const std::string kFinPragma = "L[#endif]";

// Each row records both the text and the writer used, so swapping L for I, splitting a line
// differently or changing the order of the pieces breaks the comparison even if the joined text
// stays the same.
TEST(VerbixPrimitivas, EscribenLaRedaccionDocumentada) {
  // The name rows pin how a name becomes an identifier: each byte that is not an ASCII letter,
  // digit or underscore turns into one underscore, and a leading digit gets one before it. So "9
  // vidas" gives _9_VIDAS after the DLL_ prefix, and "a\xc3\xb1o" gives A__O, two underscores for
  // the two bytes of one UTF-8 character.
  const Caso casos[] = {
      {"separacion", [](ctxt_escritor *h) { utilagco_escribe_separacion_funciones(h, L); },
       "L[]L[/" + kEstrellas + "/]L[]"},
      {"include", [](ctxt_escritor *h) { utilagco_escribe_include(h, "cab.h", L); },
       "L[#include \"cab.h\"]"},
      {"include <>", [](ctxt_escritor *h) { utilagco_escribe_include(h, "<stdio.h>", L); },
       "L[#include <stdio.h>]"},
      {"include barras",
       [](ctxt_escritor *h) { utilagco_escribe_include(h, "c:\\obra\\sub\\cab.h", L); },
       "L[#include \"c:/obra/sub/cab.h\"]"},
      {"include <> barras", [](ctxt_escritor *h) { utilagco_escribe_include(h, "<sys\\t.h>", L); },
       "L[#include <sys/t.h>]"},
      {"include < suelto", [](ctxt_escritor *h) { utilagco_escribe_include(h, "<a.h", L); },
       "L[#include \"<a.h\"]"},
      {"include > entre comillas",
       [](ctxt_escritor *h) { utilagco_escribe_include(h, "a>b.h", L); }, "L[#include \"a>b.h\"]"},
      {"include ?? sin trigrafo",
       [](ctxt_escritor *h) { utilagco_escribe_include(h, "a??b.h", L); },
       "L[#include \"a??b.h\"]"},
      {"include byte alto", [](ctxt_escritor *h) { utilagco_escribe_include(h, "\xe9.h", L); },
       "L[#include \"\xe9.h\"]"},
      {"con_ext", [](ctxt_escritor *h) { utilagco_escribe_include_con_ext(h, "cab", "h", L); },
       "L[#include \"cab.h\"]"},
      {"con_ext punto",
       [](ctxt_escritor *h) { utilagco_escribe_include_con_ext(h, "cab", ".h", L); },
       "L[#include \"cab.h\"]"},
      {"con_ext vacia", [](ctxt_escritor *h) { utilagco_escribe_include_con_ext(h, "cab", "", L); },
       "L[#include \"cab\"]"},
      {"con_ext solo punto",
       [](ctxt_escritor *h) { utilagco_escribe_include_con_ext(h, "cab", ".", L); },
       "L[#include \"cab\"]"},
      {"con_ext barras",
       [](ctxt_escritor *h) { utilagco_escribe_include_con_ext(h, "d\\cab", "hpp", L); },
       "L[#include \"d/cab.hpp\"]"},
      {"version", [](ctxt_escritor *h) { utilagco_escribe_pragma_version(h, "1.0", L, I); },
       kPragma + "I[#pragma comment(user, ]I[\"version 1.0\"]L[)]" + kFinPragma},
      {"version escapada",
       [](ctxt_escritor *h) { utilagco_escribe_pragma_version(h, "\"?\?=\\", L, I); },
       kPragma + "I[#pragma comment(user, ]I[\"version \\\"?\\?=\\\\\"]L[)]" + kFinPragma},
      {"acceso",
       [](ctxt_escritor *h) { utilagco_escribe_pragma_acceso_fichero(h, "f.c", 7, "NODO", L); },
       kPragma + "L[#pragma comment(user, \"acceso_fichero NODO f.c 7\")]" + kFinPragma},
      {"acceso nulos",
       [](ctxt_escritor *h) {
         // A null file and a null node are accepted here and each is written as "-", which keeps
         // the number of fields constant. 4294967295 is the largest 32-bit unsigned value, so a
         // signed format would show up as -1.
         utilagco_escribe_pragma_acceso_fichero(h, nullptr, 4294967295u, nullptr, L);
       },
       kPragma + "L[#pragma comment(user, \"acceso_fichero - - 4294967295\")]" + kFinPragma},
      {"acceso escapado",
       [](ctxt_escritor *h) { utilagco_escribe_pragma_acceso_fichero(h, "c:\\x.c", 0, "u", L); },
       kPragma + "L[#pragma comment(user, \"acceso_fichero u c:\\\\x.c 0\")]" + kFinPragma},
      {"acceso linea",
       [](ctxt_escritor *h) {
         // The output order differs from the argument order: the node, passed last of the texts,
         // is written first, then the file and the two numbers. Giving the numbers distinct values
         // shows that they are not exchanged.
         utilagco_escribe_pragma_acceso_linea_fichero(h, "f.c", 1, 4294967295u, "NODO", L);
       },
       kPragma + "L[#pragma comment(user, \"acceso_linea_fichero NODO f.c 1 4294967295\")]" +
           kFinPragma},
      {"acceso linea nulos",
       [](ctxt_escritor *h) {
         // Both texts are null, as in "acceso nulos", while the numbers 2 and 3 must still follow
         // the two dashes in order.
         utilagco_escribe_pragma_acceso_linea_fichero(h, nullptr, 2, 3, nullptr, L);
       },
       kPragma + "L[#pragma comment(user, \"acceso_linea_fichero - - 2 3\")]" + kFinPragma},
      {"message", [](ctxt_escritor *h) { utilagco_escribe_pragma_message(h, "a\nb", L); },
       "L[#pragma message(\"a\\nb\")]"},
      {"error", [](ctxt_escritor *h) { utilagco_escribe_error(h, "no \"x\"", L); },
       "L[#error \"no \\\"x\\\"\"]"},
      {"error vacio", [](ctxt_escritor *h) { utilagco_escribe_error(h, "", L); }, "L[#error \"\"]"},
      {"macro_dll", [](ctxt_escritor *h) { utilagco_escribe_macro_dll(h, "mi proyecto", I); },
       "I[DLL_MI_PROYECTO]"},
      {"macro_dll signos", [](ctxt_escritor *h) { utilagco_escribe_macro_dll(h, "a_b-C.d9", I); },
       "I[DLL_A_B_C_D9]"},
      {"macro_dll cifra", [](ctxt_escritor *h) { utilagco_escribe_macro_dll(h, "9 vidas", I); },
       "I[DLL__9_VIDAS]"},
      {"macro_dll byte alto",
       [](ctxt_escritor *h) { utilagco_escribe_macro_dll(h, "a\xc3\xb1o", I); }, "I[DLL_A__O]"},
      {"macro_dll vacio", [](ctxt_escritor *h) { utilagco_escribe_macro_dll(h, "", I); },
       "I[DLL_]"},
      {"define ul",
       [](ctxt_escritor *h) {
         // This primitive keeps the case of the name, so "mi valor" becomes mi_valor and not
         // MI_VALOR. The UL suffix makes the constant an unsigned long at full range.
         utilagco_escribe_define_unsigned_long(h, "mi valor", 4294967295u, L, I);
       },
       "I[#define ]L[mi_valor 4294967295UL]"},
      {"define ul cero",
       [](ctxt_escritor *h) { utilagco_escribe_define_unsigned_long(h, "Max", 0, L, I); },
       "I[#define ]L[Max 0UL]"},
      {"define ul cifra",
       [](ctxt_escritor *h) { utilagco_escribe_define_unsigned_long(h, "9a", 12, L, I); },
       "I[#define ]L[_9a 12UL]"},
      {"define ul _minuscula",
       [](ctxt_escritor *h) { utilagco_escribe_define_unsigned_long(h, "_abc", 1, L, I); },
       "I[#define ]L[_abc 1UL]"},
      {"define mayusculas",
       [](ctxt_escritor *h) { utilagco_escribe_define_macro_mayusculas(h, "mi-macro.h", L, I); },
       "I[#define ]L[MI_MACRO_H]"},
      {"define mayusculas defined",
       [](ctxt_escritor *h) { utilagco_escribe_define_macro_mayusculas(h, "defined", L, I); },
       "I[#define ]L[DEFINED]"},
      {"recurso",
       [](ctxt_escritor *h) { utilagco_escribe_uso_macro_recurso_mayusculas(h, "icono.ppal", L); },
       "L[RECURSO(ICONO_PPAL)]"},
      {"recurso reservado",
       [](ctxt_escritor *h) { utilagco_escribe_uso_macro_recurso_mayusculas(h, "__x", L); },
       "L[RECURSO(__X)]"},
      {"recurso vacio",
       [](ctxt_escritor *h) { utilagco_escribe_uso_macro_recurso_mayusculas(h, "", L); },
       "L[RECURSO()]"},
      {"msglocal", [](ctxt_escritor *h) { utilagco_escribe_msglocal_original(h, 0, I); },
       "I[MSGLOCAL_ORIGINAL(0U)]"},
      {"msglocal maximo",
       [](ctxt_escritor *h) { utilagco_escribe_msglocal_original(h, 4294967295u, I); },
       "I[MSGLOCAL_ORIGINAL(4294967295U)]"},
      {"msg", [](ctxt_escritor *h) { utilagco_escribe_msg_original(h, 12, 4294967295u, I); },
       "I[MSG_ORIGINAL(12U, 4294967295U)]"},
  };
  // The capture is set up before the loop and read after it, so a report from any row of the table
  // would make the final count differ from zero.
  prueba::CapturaInformes informes;
  // The live counts are taken before the first call and compared after the last one, so a
  // temporary left behind by any row is noticed, though the failure does not say which row left
  // it.
  const prueba::Vivos antes = prueba::vivos();
  for (const Caso &c : casos) EXPECT_EQ(graba(c.llamada), c.esperado) << c.nombre;
  EXPECT_EQ(prueba::vivos(), antes);
  EXPECT_EQ(informes.cuantos(), 0u);
}

// The real text writers fit the writer parameters.
TEST(VerbixPrimitivas, EscribenConLosEscritoresDeTexto) {
  // Here the handle comes from escribe_en_memoria and belongs to the real writers. Both kinds are
  // used: the one that ends the line, and the one that leaves it open for the rest of the #define.
  std::string texto = prueba::escribe_en_memoria([](ctxt_escritor *h) {
    utilagco_escribe_separacion_funciones(h, ctxt_escr_string);
    utilagco_escribe_define_macro_mayusculas(h, "x", ctxt_escr_string,
                                             ctxt_escr_string_sin_salto_de_linea);
  });
  // The first newline is the empty line before the separator, and the two after the closing slash
  // are the end of its line and the empty line that follows. "#define " and "X" share a line
  // because the first is written without a newline.
  EXPECT_EQ(texto, "\n/" + kEstrellas + "/\n\n#define X\n");
}

// One refused call. expresion is the text of the failed condition as the report carries it, so
// renaming a parameter or a checking function inside the primitives means changing this table too.
struct Rechazo {
  const char *nombre;
  Llamada llamada;
  const char *expresion;
};

// A refusal has to be complete: the output stays empty even for primitives that write several
// lines, so the checks must come before the first write. Otherwise a guard line or a lone "#define
// " would remain in the record.
TEST(VerbixPrimitivas, LoQueNoPuedenEscribirSeInformaYNoSeEscribe) {
  // Checks apply to the text as it would be written, not as it was passed. ".-x" is refused
  // because it turns into __x, and "a?\?\\b.h" because its backslash becomes a slash and completes
  // the trigraph for a backslash. Likewise "_win32" is refused where names are upper-cased, since
  // _WIN32 starts with an underscore and a capital, while the earlier table accepts "_abc" where
  // case is kept.
  const Rechazo casos[] = {
      {"include vacio", [](ctxt_escritor *h) { utilagco_escribe_include(h, "", L); },
       "include_escribible(nombre_fichero)"},
      {"include <>", [](ctxt_escritor *h) { utilagco_escribe_include(h, "<>", L); },
       "include_escribible(nombre_fichero)"},
      {"include comillas", [](ctxt_escritor *h) { utilagco_escribe_include(h, "a\"b.h", L); },
       "include_escribible(nombre_fichero)"},
      {"include tabulador", [](ctxt_escritor *h) { utilagco_escribe_include(h, "a\tb.h", L); },
       "include_escribible(nombre_fichero)"},
      {"include salto", [](ctxt_escritor *h) { utilagco_escribe_include(h, "a.h\n", L); },
       "include_escribible(nombre_fichero)"},
      {"include 0x7F", [](ctxt_escritor *h) { utilagco_escribe_include(h, "a\x7f.h", L); },
       "include_escribible(nombre_fichero)"},
      {"include > en <>", [](ctxt_escritor *h) { utilagco_escribe_include(h, "<a>b.h>", L); },
       "include_escribible(nombre_fichero)"},
      {"include trigrafo", [](ctxt_escritor *h) { utilagco_escribe_include(h, "a?\?=b.h", L); },
       "include_escribible(nombre_fichero)"},
      {"include trigrafo de barra",
       [](ctxt_escritor *h) { utilagco_escribe_include(h, "a?\?\\b.h", L); },
       "include_escribible(nombre_fichero)"},
      {"include trigrafo en <>",
       [](ctxt_escritor *h) { utilagco_escribe_include(h, "<a?\?-.h>", L); },
       "include_escribible(nombre_fichero)"},
      {"include nulo", [](ctxt_escritor *h) { utilagco_escribe_include(h, nullptr, L); },
       "(nombre_fichero) != NULL"},
      {"con_ext vacio", [](ctxt_escritor *h) { utilagco_escribe_include_con_ext(h, "", "", L); },
       "include_escribible(nombre.extension)"},
      {"con_ext comillas",
       [](ctxt_escritor *h) { utilagco_escribe_include_con_ext(h, "a", "h\"", L); },
       "include_escribible(nombre.extension)"},
      {"con_ext nombre nulo",
       [](ctxt_escritor *h) { utilagco_escribe_include_con_ext(h, nullptr, "h", L); },
       "(nombre) != NULL"},
      {"con_ext extension nula",
       [](ctxt_escritor *h) { utilagco_escribe_include_con_ext(h, "a", nullptr, L); },
       "(extension) != NULL"},
      {"version nula", [](ctxt_escritor *h) { utilagco_escribe_pragma_version(h, nullptr, L, I); },
       "(version) != NULL"},
      {"message nulo", [](ctxt_escritor *h) { utilagco_escribe_pragma_message(h, nullptr, L); },
       "(mensaje) != NULL"},
      {"error nulo", [](ctxt_escritor *h) { utilagco_escribe_error(h, nullptr, L); },
       "(texto) != NULL"},
      {"macro_dll nulo", [](ctxt_escritor *h) { utilagco_escribe_macro_dll(h, nullptr, I); },
       "(proyecto) != NULL"},
      {"define ul vacio",
       [](ctxt_escritor *h) { utilagco_escribe_define_unsigned_long(h, "", 1, L, I); },
       "macro_definible(nombre)"},
      {"define ul defined",
       [](ctxt_escritor *h) { utilagco_escribe_define_unsigned_long(h, "defined", 1, L, I); },
       "macro_definible(nombre)"},
      {"define ul __LINE__",
       [](ctxt_escritor *h) { utilagco_escribe_define_unsigned_long(h, "__LINE__", 1, L, I); },
       "macro_definible(nombre)"},
      {"define ul _Pragma",
       [](ctxt_escritor *h) { utilagco_escribe_define_unsigned_long(h, "_Pragma", 1, L, I); },
       "macro_definible(nombre)"},
      {"define ul __ tras signos",
       [](ctxt_escritor *h) { utilagco_escribe_define_unsigned_long(h, ".-x", 1, L, I); },
       "macro_definible(nombre)"},
      {"define ul nulo",
       [](ctxt_escritor *h) { utilagco_escribe_define_unsigned_long(h, nullptr, 1, L, I); },
       "(nombre) != NULL"},
      {"define mayusculas vacio",
       [](ctxt_escritor *h) { utilagco_escribe_define_macro_mayusculas(h, "", L, I); },
       "macro_definible(nombre)"},
      {"define mayusculas _x",
       [](ctxt_escritor *h) { utilagco_escribe_define_macro_mayusculas(h, "_win32", L, I); },
       "macro_definible(nombre)"},
      {"define mayusculas __va_args__",
       [](ctxt_escritor *h) { utilagco_escribe_define_macro_mayusculas(h, "__va_args__", L, I); },
       "macro_definible(nombre)"},
      {"recurso nulo",
       [](ctxt_escritor *h) { utilagco_escribe_uso_macro_recurso_mayusculas(h, nullptr, L); },
       "(nombre) != NULL"},
      {"manejador nulo", [](ctxt_escritor *) { utilagco_escribe_separacion_funciones(nullptr, L); },
       "(h) != NULL"},
      {"manejador nulo en include",
       [](ctxt_escritor *) { utilagco_escribe_include(nullptr, "a.h", L); }, "(h) != NULL"},
      {"escritor de linea nulo",
       [](ctxt_escritor *h) { utilagco_escribe_separacion_funciones(h, nullptr); },
       "(linea) != NULL"},
      {"escritor en linea nulo",
       [](ctxt_escritor *h) { utilagco_escribe_pragma_version(h, "1", L, nullptr); },
       "(en_linea) != NULL"},
      {"acceso sin escritor",
       [](ctxt_escritor *h) { utilagco_escribe_pragma_acceso_fichero(h, "f", 1, "u", nullptr); },
       "(linea) != NULL"},
      {"msg sin escritor",
       [](ctxt_escritor *h) { utilagco_escribe_msg_original(h, 1, 2, nullptr); },
       "(en_linea) != NULL"},
  };
  for (const Rechazo &c : casos) {
    // A new capture for each row, so that the count of one below belongs to this call alone and a
    // report cannot be charged to the next row.
    prueba::CapturaInformes informes;
    EXPECT_EQ(graba(c.llamada), "") << c.nombre;
    // This one is an ASSERT because the next lines index the first report, which does not exist
    // when the count is zero.
    ASSERT_EQ(informes.cuantos(), 1u) << c.nombre;
    EXPECT_EQ(informes.informes()[0].expresion, c.expresion) << c.nombre;
    EXPECT_EQ(informes.informes()[0].ubicacion, "verbix") << c.nombre;
  }
}

// A text and the exact source form of its literal, quotes and any L prefix included. The expected
// forms are raw strings, so what is read in the tables is what must be written.
struct Cita {
  std::string texto;
  std::string literal;
};

// The text is handed over through c_str(), so it ends at its first NUL and a test text must not
// hold one inside. toma turns the returned buffer into a std::string, and NoDejanNadaVivo checks
// that nothing stays live after it.
std::string estrecho(const std::string &t) {
  return prueba::toma(utilagco_dame_cadena_entrecomillada(t.c_str()));
}
std::string ancho(const std::string &t) {
  return prueba::toma(utilagco_dame_cadena_u_entrecomillada(t.c_str()));
}

TEST(VerbixLiterales, EstrechoEscapaLoDocumentado) {
  const Cita casos[] = {
      {"", R"("")"},
      {"abc 123", R"("abc 123")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {"\x01\x1b\x1f\x7f", R"("\001\033\037\177")"},
      {"\x80\xa0\xff", R"("\200\240\377")"},
      {"\x01"
       "2\x7f"
       "7",
       R"("\0012\1777")"},
      {"?\?=?\?(?\?/?\?)?\?'?\?<?\?!?\?>?\?-", R"("?\?=?\?(?\?/?\?)?\?'?\?<?\?!?\?>?\?-")"},
      {"???", R"("?\?\?")"},
      {"?a?b?", R"("?a?b?")"},
      {"?\"?", R"("?\"?")"},
      {" ~$@`'", R"(" ~$@`'")"},
  };
  for (const Cita &c : casos) EXPECT_EQ(estrecho(c.texto), c.literal) << c.literal;
}

// Texts outside ASCII in the narrow encoding, and their wide literals.
#if defined(_WIN32)
const Cita kCitasAnchasNoAscii[] = {
    // The narrow text is in code page 1252 here.
    {"\xe9", R"(L"\u00E9")"},
    {"\xe9"
     "A",
     R"(L"\u00E9A")"},
    {"\xa0\xff", R"(L"\u00A0\u00FF")"},
    {"\x80\x9f", R"(L"\u20AC\u0178")"},
};
#else
const Cita kCitasAnchasNoAscii[] = {
    // The narrow text is UTF-8 here.
    {"\xc3\xa9", R"(L"\u00E9")"},
    {"\xc3\xa9"
     "A",
     R"(L"\u00E9A")"},
    {"\xc2\x80\xc2\x9f"
     "1\xc2\xa0",
     R"(L"\200\2371\u00A0")"},
    {"\xe2\x82\xac\xef\xbf\xbf", R"(L"\u20AC\uFFFF")"},
    {"\xf0\x9f\x98\x80"
     "F",
     R"(L"\U0001F600F")"},
    {"\xf4\x8f\xbf\xbf", R"(L"\U0010FFFF")"},
    {"\xff", R"(L"\uFFFD")"},
};
#endif

TEST(VerbixLiterales, AnchoEscapaLoDocumentado) {
  // A vector and not an array, because the rows that depend on the narrow encoding are appended
  // below. The rows listed here are pure ASCII and read the same on both platforms.
  std::vector<Cita> casos = {
      {"", R"(L"")"},
      {"abc 123", R"(L"abc 123")"},
      {"a\"b\\c\n\t?\?=?", R"(L"a\"b\\c\n\t?\?=?")"},
      {"\x01"
       "7\x1f\x7f"
       "0",
       R"(L"\0017\037\1770")"},
  };
  casos.insert(casos.end(), std::begin(kCitasAnchasNoAscii), std::end(kCitasAnchasNoAscii));
  for (const Cita &c : casos) EXPECT_EQ(ancho(c.texto), c.literal) << c.literal;
}

// Wide text is quoted as it stands, on both targets: the same rules as
// for narrow text, with no code page in between.
TEST(VerbixLiterales, AnchoDeTextoAnchoEscapaLoDocumentado) {
  // The input is held as UTF-16 units on every platform, so these rows need no conditional table,
  // unlike kCitasAnchasNoAscii.
  struct CitaAncha {
    std::u16string texto;
    std::string literal;
  };
  const CitaAncha casos[] = {
      {u"", R"(L"")"},
      {u"abc \"?\\\n?\?=", R"(L"abc \"?\\\n?\?=")"},
      {u"\u0001"
       u"7\u007f\u0080\u009f"
       u"1",
       R"(L"\0017\177\200\2371")"},
      {u"det\u00e9ngase \u2014 ya", R"(L"det\u00E9ngase \u2014 ya")"},
      {u"\U0001F600"
       u"F\U0010FFFF",
       R"(L"\U0001F600F\U0010FFFF")"},
      // Lone surrogates: a high one at the end or before a non-surrogate,
      // a low one alone, a reversed pair.
      {u"a\xD83D", R"(L"a\uFFFD")"},
      {u"\xD83D"
       u"A",
       R"(L"\uFFFDA")"},
      {u"\xDE00\xD83D", R"(L"\uFFFD\uFFFD")"},
  };
  for (const CitaAncha &c : casos) {
    EXPECT_EQ(prueba::toma(utilagco_dame_cadena_u_entrecomillada_de_ancho(prueba::wc(c.texto))),
              c.literal)
        << c.literal;
  }
  // A long text takes the measured path.
  const std::u16string largo(300, u'\u00e9');
  // Each of the 300 units grows to six characters, so the whole literal has 1803 with the L and
  // both quotes. The growth makes an output buffer sized from the input length alone too short.
  std::string esperado = "L\"";
  for (int i = 0; i < 300; ++i) esperado += "\\u00E9";
  EXPECT_EQ(prueba::toma(utilagco_dame_cadena_u_entrecomillada_de_ancho(prueba::wc(largo))),
            esperado + "\"");
}

// The narrow literal byte by byte, as the documented rules give it.
std::string literal_de_referencia(const std::string &t) {
  // The two strings are parallel: the position of a control character in kLetras is the position
  // of its letter in kNombres. Newline is at index 3 in the first, and index 3 of the second is n.
  // An addition to one needs the same place in the other.
  static const std::string kLetras = "\a\b\f\n\r\t\v", kNombres = "abfnrtv";
  std::string r = "\"";
  char b[8];
  for (size_t i = 0; i < t.size(); ++i) {
    // The byte is made unsigned before it is compared or printed. With a signed char, 0xFF would
    // be negative and %03o would print it sign-extended, well past three digits, instead of 377.
    const auto c = static_cast<unsigned char>(t[i]);
    const size_t letra = c != 0 ? kLetras.find(static_cast<char>(c)) : std::string::npos;
    if (c == '?' && i > 0 && t[i - 1] == '?') {
      r += "\\?";
    } else if (c == '"' || c == '\\') {
      r += '\\', r += static_cast<char>(c);
    } else if (letra != std::string::npos) {
      r += '\\', r += kNombres[letra];
    } else if (c >= 0x20 && c < 0x7F) {
      r += static_cast<char>(c);
    } else {
      std::snprintf(b, sizeof b, "\\%03o", c);
      r += b;
    }
  }
  return r + "\"";
}

// Plain text is copied by runs found several bytes at a time: a byte to
// escape at every place of long plain runs, at their start and end, and
// long texts on both paths (measured in one pass, or first measured).
TEST(VerbixLiterales, EscapesEnCualquierLugarDeTramosLlanos) {
  const std::string especiales[] = {"\x01", "\x1f", "\x7f", "\x80", "\xff", "\"",
                                    "\\",   "?",    "??",   "\n",   "~?",   "\xc3\xa9"};
  // The lengths straddle 16 and 256, one below and one above each, so that an error of one in a
  // block size or a length limit shows. The inserted piece adds one or two bytes to them.
  for (size_t largo : {15u, 16u, 17u, 40u, 255u, 256u, 257u, 3000u}) {
    for (const std::string &e : especiales) {
      for (size_t k = 0; k <= 40 && k <= largo; ++k) {
        // Each k is used from both ends: with 40 characters and k = 3 the piece goes in at 3 and
        // at 37. For lengths up to 40 this covers every position, and for longer ones the first
        // and last 41.
        for (size_t lugar : {k, largo - k}) {
          std::string t(largo, 'a');
          // The step of 7 has no common factor with 60, so the filler runs through all 60
          // characters from '!' to the backslash before it repeats, and neighbours differ. A
          // misplaced or repeated copy of a run is then visible.
          for (size_t j = 0; j < largo; ++j) t[j] = static_cast<char>('!' + (j * 7) % 60);
          // The filler range includes the quote, the question mark and the backslash, at positions
          // 43, 30 and 17 of the cycle. They are replaced so that the inserted piece is the only
          // thing that can need an escape.
          for (char &c : t)
            if (c == '"' || c == '\\' || c == '?') c = 'x';
          t.insert(lugar, e);
          ASSERT_EQ(estrecho(t), literal_de_referencia(t)) << largo << " " << lugar;
          // ASCII reads the same wide.
          if (static_cast<unsigned char>(e[0]) < 0x80) {
            // For ASCII input the wide literal must be the narrow one with an L before it. Looking
            // at the first byte of the piece is enough, because the filler is ASCII and no piece
            // mixes ASCII with high bytes.
            ASSERT_EQ(ancho(t), "L" + literal_de_referencia(t)) << largo << " " << lugar;
          }
        }
      }
    }
  }
}

TEST(VerbixLiterales, TextoAlFinalDeUnaPaginaLegible) {
  // Texts of every length up to 40, plain or with an escape at either end
  // or a "??" at the end, ending right before a page that cannot be read:
  // nothing past the NUL is read across it, and the literal is the same.
  prueba::Frontera frontera;
  for (size_t largo = 0; largo <= 40; ++largo) {
    for (const char *final : {"", "\n", "\xff", "??", "\""}) {
      // The step equals the bound, so there are just two passes: the NUL right at the end of the
      // readable page, and with 17 bytes left after it, one more than a 16-byte block.
      for (size_t tras_nul = 0; tras_nul <= 17; tras_nul += 17) {
        std::string t;
        for (size_t j = 0; j < largo; ++j) t += static_cast<char>('a' + j % 26);
        t += final;
        ASSERT_EQ(literal_de_referencia(t),
                  prueba::toma(utilagco_dame_cadena_entrecomillada(frontera.pon(t, tras_nul))))
            << largo << " " << final;
      }
    }
  }
}

// The plain bytes as the table has them.
std::vector<unsigned char> bytes_llanos() {
  std::vector<unsigned char> r;
  // The counter is wider than a byte on purpose: an unsigned char would wrap from 255 to 0 and the
  // loop would never end.
  for (unsigned c = 0; c < 256; ++c) {
    if (verbix::es_llano(static_cast<unsigned char>(c))) r.push_back(static_cast<unsigned char>(c));
  }
  return r;
}

// The word and vector tests of plain bytes agree with the table on every
// byte at every place, among plain bytes of every value: a mask that
// drifts from the table goes red here, whichever path the build runs.
TEST(VerbixLiterales, MascaraDePalabraSigueLaTabla) {
  const std::vector<unsigned char> llanos = bytes_llanos();
  // With no plain bytes the loops below would have nothing to go through and the test would pass
  // without checking anything.
  ASSERT_FALSE(llanos.empty());
  for (unsigned char fondo : llanos) {
    for (unsigned c = 0; c < 256; ++c) {
      for (size_t lugar = 0; lugar < 8; ++lugar) {
        unsigned char bytes[8];
        std::memset(bytes, fondo, sizeof bytes);
        bytes[lugar] = static_cast<unsigned char>(c);
        uint64_t x;
        std::memcpy(&x, bytes, sizeof x);
        // Only zero against nonzero is compared, so this does not fix which bit of the word marks
        // a byte. The text is loaded with memcpy, which has no alignment or aliasing demands.
        ASSERT_EQ(verbix::no_llanos_8(x) != 0, !verbix::es_llano(static_cast<unsigned char>(c)))
            << c << " at " << lugar << " among " << +fondo;
      }
    }
  }
  // Words of two plain bytes in every order: nothing is marked.
  for (unsigned char a : llanos) {
    for (unsigned char b : llanos) {
      // Both values appear next to each other in either order, and b beside itself; a beside
      // itself comes up when the loops swap the two. If the arithmetic let one byte affect its
      // neighbour, some pair would give a nonzero mask.
      const unsigned char bytes[8] = {a, b, a, b, b, a, b, a};
      uint64_t x;
      std::memcpy(&x, bytes, sizeof x);
      ASSERT_EQ(verbix::no_llanos_8(x), 0u) << +a << " " << +b;
    }
  }
}

#if defined(__SSE2__)
// Stricter than the word test: the mask must have exactly the bit of the byte's place. A byte to
// escape at place 5 has to give 32 and nothing else, so both a missing bit and an extra one fail.
TEST(VerbixLiterales, MascaraDeVectorSigueLaTabla) {
  for (unsigned char fondo : bytes_llanos()) {
    for (unsigned c = 0; c < 256; ++c) {
      const bool llano = verbix::es_llano(static_cast<unsigned char>(c));
      for (size_t lugar = 0; lugar < 16; ++lugar) {
        unsigned char bytes[16];
        std::memset(bytes, fondo, sizeof bytes);
        bytes[lugar] = static_cast<unsigned char>(c);
        const unsigned bits =
            verbix::no_llanos_16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes)));
        ASSERT_EQ(bits, llano ? 0u : 1u << lugar) << c << " at " << lugar << " among " << +fondo;
      }
    }
  }
}
#endif

// The short walk of the NUL-terminated t (texto placed somewhere) against
// the exact path: the same length measured and the same literal written,
// nothing past the room it claims, and the limit kept to the byte.
void compara_con_el_exacto(const char *t, const std::string &texto) {
  // t must hold the same characters as texto followed by a NUL, and texto must not exceed 256
  // characters, the larger limit tried below. The function returns void because the ASSERT macros
  // need it, and a failed one leaves only this function.
  const auto *u = reinterpret_cast<const unsigned char *>(t);
  const size_t n = texto.size();
  // The exact path measures first and then writes into precisely that many characters. The
  // returned end pointer must match the measured length, which ties the two functions together
  // before they serve as the reference.
  std::string exacto(verbix::longitud_literal(u, n), '\0');
  ASSERT_EQ(verbix::escribe_literal(u, n, exacto.data()), exacto.data() + exacto.size());
  const size_t total = exacto.size();
  // The limit n is the tightest that still admits the text, which checks that a text of exactly
  // the limit is accepted; 256 leaves room to spare. Both must give the same result.
  for (size_t limite : {n, size_t{256}}) {
    size_t medido = 0;
    ASSERT_EQ(verbix::longitud_literal_corto(u, limite, &medido), total) << exacto;
    ASSERT_EQ(medido, n) << exacto;
    // No text holds this byte, nor what lies past their NULs: the writer
    // cannot leave it there by chance.
    std::string escrito(total + verbix::kHolguraCorto + 16, '\xaa');
    // The short writer may touch up to kHolguraCorto bytes past the end of the literal, so a
    // caller has to provide that room. The 16 bytes beyond it are there to be found unchanged.
    const char *fin = verbix::escribe_literal_corto(u, limite, escrito.data());
    ASSERT_EQ(fin, escrito.data() + total) << exacto;
    ASSERT_EQ(escrito.substr(0, total), exacto);
    ASSERT_EQ(escrito.substr(total + verbix::kHolguraCorto), std::string(16, '\xaa')) << exacto;
  }
  // An empty text is left out because n - 1 would wrap around to the largest size and not be a
  // limit at all.
  if (n > 0) {
    size_t medido = 0;
    // One character over the limit is signalled differently by each function: SIZE_MAX from the
    // measuring one and a null pointer from the writing one. The buffer keeps its full room, since
    // nothing here rules out writes made before the writer gives up.
    ASSERT_EQ(verbix::longitud_literal_corto(u, n - 1, &medido), SIZE_MAX) << exacto;
    std::string escrito(total + verbix::kHolguraCorto, '\0');
    ASSERT_EQ(verbix::escribe_literal_corto(u, n - 1, escrito.data()), nullptr) << exacto;
  }
}

// The short walk copies the plain runs between the bytes to escape of a
// block whole: runs of every length from 0 to 17 between escapes (and
// "?"s, which a run keeps apart), each text cut to end at every place of
// a block, and placed both apart from any page end and right before a
// page that cannot be read (0 to 16 bytes before it, in turn), so that
// blocks and runs cross it at every place.
TEST(VerbixLiterales, TramosDeCadaLargoEntreEscapes) {
  const std::string escapes[] = {"\n", "\xff", "\"", "?", "\xc3\xa9"};
  prueba::Frontera frontera;
  // Kept outside all the loops so that it goes on from one text to the next. Each text uses 16
  // lengths and the gap has 17 values, so length 48 meets gap 0 first, then 16, then 15, and the
  // pairings keep changing.
  size_t hueco = 0;
  for (size_t a = 0; a <= 17; ++a) {
    for (size_t b = 0; b <= 17; ++b) {
      for (const std::string &e1 : escapes) {
        for (const std::string &e2 : {std::string("?"), std::string("\x01")}) {
          std::string texto;
          // Odd and even pieces alternate: a plain letters and e1, then b plain letters and e2.
          // With a = 2, b = 0, a newline and a question mark, the text starts A, B, newline, ?, E,
          // F. Each turn adds at least one escape, so the loop ends even when both lengths are
          // zero.
          for (size_t j = 0; texto.size() < 64; ++j) {
            const size_t largo = j % 2 == 0 ? a : b;
            for (size_t k = 0; k < largo; ++k)
              texto += static_cast<char>('A' + (texto.size() % 26));
            texto += j % 2 == 0 ? e1 : e2;
          }
          // The text built above has at least 64 characters, so each of these prefixes is full.
          // Sixteen consecutive lengths put the end of the text at every place of a 16-byte block
          // once.
          for (size_t largo = 48; largo < 64; ++largo) {
            const std::string t = texto.substr(0, largo);
            // Apart: zeros past the NUL, as far as any block reads.
            const std::string apartado = t + std::string(32, '\0');
            // An ASSERT that fails inside the helper returns only from the helper. This wrapper
            // stops the test as well, so one fault does not repeat across thousands of texts.
            ASSERT_NO_FATAL_FAILURE(compara_con_el_exacto(apartado.c_str(), t));
            ASSERT_NO_FATAL_FAILURE(compara_con_el_exacto(frontera.pon(t, hueco), t));
            ASSERT_EQ(estrecho(t), literal_de_referencia(t));
            hueco = (hueco + 1) % 17;
          }
        }
      }
    }
  }
}

TEST(VerbixLiterales, TextoNuloSeInformaYDaElLiteralVacio) {
  prueba::CapturaInformes informes;
  const prueba::Vivos antes = prueba::vivos();
  // A null text is reported but still gives a literal that can be embedded and must be released
  // like any other, so a caller needs no separate branch for the result.
  EXPECT_EQ(prueba::toma(utilagco_dame_cadena_entrecomillada(nullptr)), "\"\"");
  EXPECT_EQ(prueba::toma(utilagco_dame_cadena_u_entrecomillada(nullptr)), "L\"\"");
  EXPECT_EQ(prueba::toma(utilagco_dame_cadena_u_entrecomillada_de_ancho(nullptr)), "L\"\"");
  EXPECT_EQ(prueba::vivos(), antes);
  EXPECT_EQ(informes.expresiones(),
            (std::vector<std::string>{"(texto) != NULL", "(texto) != NULL", "(texto) != NULL"}));
}

// Each call releases every temporary (the wide conversion included).
TEST(VerbixLiterales, NoDejanNadaVivo) {
  const prueba::Vivos antes = prueba::vivos();
  // Every byte needs an escape, so the narrow literal grows to 20002 characters: four for each of
  // the 5000 bytes, plus the quotes. The short text further down covers the other end of the size
  // range.
  std::string largo(5000, '\xe9');
  estrecho(largo);
  ancho(largo);
  ancho("a");
  EXPECT_EQ(prueba::vivos(), antes);
}

struct Compuesto {
  const char *primera, *segunda, *esperado;
};

TEST(VerbixNombres, CompuestoEnMinusculas) {
  // An underscore is put between the parts only when both have text and neither brings one at the
  // joint; when both bring one, both stay, as in "a__b". Only ASCII letters are lowered: spaces,
  // dashes and the bytes \xc3\x81 pass through unchanged, so unlike the macro names the result
  // need not be an identifier.
  const Compuesto casos[] = {
      {"compilacion_en", "Planos", "compilacion_en_planos"},
      {"a_", "B", "a_b"},
      {"A", "_b", "a_b"},
      {"a_", "_b", "a__b"},
      {"", "B", "b"},
      {"A", "", "a"},
      {"", "", ""},
      {"Mi-Obra", "C D.\xc3\x81", "mi-obra_c d.\xc3\x81"},
  };
  prueba::CapturaInformes informes;
  for (const Compuesto &c : casos) {
    char *r = utilagco_nombre_compuesto_en_minusculas(c.primera, c.segunda);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r, c.esperado) << c.primera << " + " << c.segunda;
    // Writes into the buffer to prove that the caller may change it, after the comparison because
    // it alters the text. An empty result is skipped, since its only byte is the terminator.
    if (r[0] != '\0') r[0] = 'z';  // writable
    prueba::toma(r);
  }
  // Read before the null cases below, which add reports to the same capture.
  EXPECT_EQ(informes.cuantos(), 0u);
  // A null part is reported and then treated as empty, so the other part comes back in lower case
  // with no underscore. The list checked next expects one report for each call, in call order.
  EXPECT_EQ(prueba::toma(utilagco_nombre_compuesto_en_minusculas(nullptr, "X")), "x");
  EXPECT_EQ(prueba::toma(utilagco_nombre_compuesto_en_minusculas("X", nullptr)), "x");
  EXPECT_EQ(informes.expresiones(),
            (std::vector<std::string>{"(primera) != NULL", "(segunda) != NULL"}));
}

}  // namespace
