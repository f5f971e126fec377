// cadenas_anchas_test.cpp - quibstr's owned wide (UTF-16) strings and the
// wide printf-style formatter.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

#include "quibstr.h"
#include "soporte.h"

namespace {

using prueba::CapturaInformes;
using prueba::de_wc;
using prueba::u16;
using prueba::utf8;
using prueba::wc;

// Checks the wide string calls from outside, comparing their results with the platform's snprintf
// or with literal expected text. The tests share a fixture that compares the counts of live
// strings before and after, so a test passes only if it releases every string it makes. Results
// needed once go through toma_u, which copies and releases them; strings that are appended to are
// released by hand. kAqui and __LINE__ are the caller location that the release calls take.
constexpr const char *kAqui = "cadenas_anchas_test";

// Watches the narrow count as well as the wide one, because a test here also makes a narrow string
// and hands it to the wide release.
class CadenasAnchas : public ::testing::Test {
 protected:
  void SetUp() override {
    antes_ = quibstr_num_cadenas_vivas();
    antes_u_ = widestr_num_cadenas_vivas();
  }
  void TearDown() override {
    EXPECT_EQ(quibstr_num_cadenas_vivas(), antes_);
    EXPECT_EQ(widestr_num_cadenas_vivas(), antes_u_);
  }

 private:
  uint32_t antes_ = 0, antes_u_ = 0;
};

// Takes an owned wide string: copies it and releases it.
std::u16string toma_u(qb_wchar *w) {
  // The copy must come first: the release sets w to NULL and the text goes with it.
  std::u16string r = de_wc(w);
  // Only the local parameter is cleared. A caller that kept its own pointer would be left with a
  // dangling one, so pass the fresh result of a call.
  widestr_nousar_destruye(&w, kAqui, __LINE__);
  return r;
}

// The wide formatter on the wide form of formato gives what snprintf gives
// on the narrow form, widened.
template <typename... A>
void como_snprintf(const char *formato, A... valores) {
  // The longest result below is DBL_MAX under %f, a little over 300 characters, so this leaves
  // ample room.
  char esperado[4096];
  int n = std::snprintf(esperado, sizeof esperado, formato, valores...);
  ASSERT_GE(n, 0) << formato;
  // snprintf returns the length it needed, not what it stored, so a value at or past the buffer
  // size means the expected text was cut. A failed ASSERT leaves only this helper; the calling
  // test goes on.
  ASSERT_LT(n, static_cast<int>(sizeof esperado)) << formato;
  // The same values go through varargs a second time, so their types must fit the format exactly,
  // as for snprintf.
  std::u16string obtenido = toma_u(copiaforu_nousar_formatea(wc(u16(formato)), valores...));
  EXPECT_EQ(utf8(obtenido), std::string(esperado, static_cast<size_t>(n))) << formato;
}

TEST_F(CadenasAnchas, NumerosComoSnprintf) {
  int x = 0;
  como_snprintf("%d|%i|%u", 42, -42, 42u);
  como_snprintf("[%5d][%-5d][%05d][%+d][% d]", 42, 42, -42, 7, 7);
  como_snprintf("%x %X %o %#x %#o %#X", 255u, 255u, 8u, 255u, 8u, 0u);
  // The values are cut to the shorter type: 300 becomes 44 as a char and 70000 becomes 4464 as a
  // short.
  como_snprintf("%hhd %hhu %hd %hu", 300, 300, 70000, 70000);
  como_snprintf("%ld %lu %lx", LONG_MIN, ULONG_MAX, 0xABCDEFul);
  como_snprintf("%lld %llu %llX", LLONG_MIN, ULLONG_MAX, 0x123456789ABCull);
  como_snprintf("%zu %zx %zd", SIZE_MAX, static_cast<size_t>(48879),
                static_cast<std::make_signed_t<size_t>>(-5));
  como_snprintf("%jd %ju %td", INTMAX_MIN, UINTMAX_MAX, static_cast<ptrdiff_t>(-77));
  // A precision sets the minimum digits: 7 gives 007, zero with precision 0 gives no digits, and
  // 0xAB in %8.4x gives 00ab after four spaces.
  como_snprintf("%.3d %.0d|%8.4x|%-+8.3d|", 7, 0, 0xABu, 5);
  como_snprintf("%*d|%-*d|%*d|", 6, 42, 6, 42, -6, 42);  // negative width: left
  // A negative '*' precision counts as none, so -1 with 3 prints 3. The last group takes width 7,
  // precision 3 and value 12, giving 012 after four spaces.
  como_snprintf("%.*d|%.*d|%*.*d|", 4, 3, -1, 3, 7, 3, 12);
  // Every flag at once, flags repeated, a precision of "." alone, a
  // negative '*' width beside '-'.
  como_snprintf("[%-+ #08.3x][%0 +-0 5d][%.d][%.f][%-*.*e]", 0xABu, 7, 0, 2.5, -12, 2, 1.5);
  como_snprintf("%f %e %E %g %G", 3.14159265358979, 12345.678, 0.000123, 1e-5, 1e20);
  como_snprintf("%10.3f|%-10.2e|%+.0f|%#.0f|%08.3f", 2.5, 2.5, 2.5, 2.0, -1.25);
  como_snprintf("%.*f|%.*f|%*.*g", 3, 2.0 / 3, -1, 2.5, 12, 4, 1.0 / 7);
  como_snprintf("%g %g %g %g", 0.0, -0.0, 100000.0, 1000000.0);
  como_snprintf("%lf %lg", 1.5, 1.5);  // "l" means nothing for doubles
  como_snprintf("%a %A", 1.0, -0.5);
  como_snprintf("%Lf %Lg %.3Le", 2.5L, 1e300L, 1.0L / 3);
  como_snprintf("%f", DBL_MAX);  // over 300 digits
  como_snprintf("%.200f", 1.0 / 3);
  como_snprintf("%300d|", 5);
  // How %p looks, above all for NULL, depends on the platform, so snprintf is the only usable
  // reference.
  como_snprintf("%p %p", static_cast<void *>(&x), static_cast<void *>(nullptr));
  como_snprintf("%12p|%-12p|", static_cast<void *>(&x), static_cast<void *>(&x));
  como_snprintf("100%% of %d%%", 3);
}

// Expected texts are literals here because %s takes UTF-16 text in the wide formatter and char
// text in snprintf, so the two cannot share arguments.
TEST_F(CadenasAnchas, TextoYCaracteres) {
  // Used twice in one call, so the result is 1400 units from a four-unit format.
  const std::u16string largo(700, u'w');
  struct Caso {
    std::u16string obtenido, esperado;
  } casos[] = {
      {toma_u(copiaforu_nousar_formatea(QB_W("%s"), QB_W("h\u00e9llo"))), u"h\u00e9llo"},
      {toma_u(copiaforu_nousar_formatea(QB_W("[%s]"), QB_W(""))), u"[]"},
      {toma_u(copiaforu_nousar_formatea(QB_W("[%6s][%-6s]"), QB_W("ab"), QB_W("cd"))),
       u"[    ab][cd    ]"},
      {toma_u(copiaforu_nousar_formatea(QB_W("[%.2s][%4.1s][%.9s]"), QB_W("abc"), QB_W("xyz"),
                                        QB_W("u"))),
       u"[ab][   x][u]"},
      {toma_u(copiaforu_nousar_formatea(QB_W("[%*s][%.*s]"), -3, QB_W("a"), 1, QB_W("bc"))),
       u"[a  ][b]"},
      {toma_u(copiaforu_nousar_formatea(QB_W("[%-*.*s][%*.*hs]"), -5, 2, QB_W("abc"), 4, -1, "de")),
       u"[ab   ][  de]"},
      {toma_u(copiaforu_nousar_formatea(QB_W("%s|%hs"), nullptr, nullptr)), u"(null)|(null)"},
      {toma_u(copiaforu_nousar_formatea(QB_W("%ls"), QB_W("larga"))), u"larga"},
      {toma_u(copiaforu_nousar_formatea(QB_W("%hs|%5hs|%-3hs|%.2hs"), "abc", "de", "f", "ghi")),
       u"abc|   de|f  |gh"},
      {toma_u(copiaforu_nousar_formatea(QB_W("%c%c%3c%-3c|"), 'A', 0xE9, 'b', 'c')),
       u"A\u00e9  bc  |"},
      {toma_u(copiaforu_nousar_formatea(QB_W("%c"), 0x1F600)), u"\U0001F600"},
      {toma_u(copiaforu_nousar_formatea(QB_W("a%cb"), 0)), u"ab"},  // 0 writes nothing
      {toma_u(copiaforu_nousar_formatea(QB_W("%s=%d (%hs) %g%%"), QB_W("n"), 12, "x", 0.5)),
       u"n=12 (x) 0.5%"},
      {toma_u(copiaforu_nousar_formatea(QB_W("%s%s"), wc(largo), wc(largo))), largo + largo},
      {toma_u(copiaforu_nousar_formatea(QB_W(""))), u""},
      {toma_u(copiaforu_nousar_formatea(QB_W("sin conversiones \u00f1"))),
       u"sin conversiones \u00f1"},
  };
  for (const Caso &c : casos) EXPECT_EQ(utf8(c.obtenido), utf8(c.esperado));
}

// An unknown conversion is copied as written and takes no argument: in "%y|%d" with 4, the 4 still
// reaches %d.
TEST_F(CadenasAnchas, ConversionesDesconocidasSeCopian) {
  struct Caso {
    std::u16string obtenido, esperado;
  } casos[] = {
      {toma_u(copiaforu_nousar_formatea(QB_W("%y|%d"), 4)), u"%y|4"},
      {toma_u(copiaforu_nousar_formatea(QB_W("%-5k|%d"), 4)), u"%-5k|4"},
      {toma_u(copiaforu_nousar_formatea(QB_W("%n|%d"), 4)), u"%n|4"},  // %n never writes
      {toma_u(copiaforu_nousar_formatea(QB_W("%Ld|%d"), 4)), u"%Ld|4"},
      {toma_u(copiaforu_nousar_formatea(QB_W("%hf|%d"), 4)), u"%hf|4"},
      {toma_u(copiaforu_nousar_formatea(QB_W("fin %"))), u"fin %"},
      {toma_u(copiaforu_nousar_formatea(QB_W("fin %-5.2l"))), u"fin %-5.2l"},
  };
  for (const Caso &c : casos) EXPECT_EQ(utf8(c.obtenido), utf8(c.esperado));
}

// Narrow text of the system's narrow encoding, and the wide text it stands
// for.
#if defined(_WIN32)
// The ANSI code page (1252 under the tests' LC_ALL=C).
constexpr char kEstrecho[] = "ni\xF1o \x80";
// In code page 1252 the byte F1 is U+00F1 and 80 is the euro sign, U+20AC.
constexpr char16_t kEnsanchado[] = u"ni\u00f1o \u20ac";
#else
// UTF-8; each malformed byte becomes U+FFFD.
constexpr char kEstrecho[] = "ni\xC3\xB1o \xE2\x82\xAC \xF0\x9F\x98\x80 \xC3 \xFF \xED\xA0\x80";
// The lone C3 and the FF give one U+FFFD each. ED A0 80 would encode a surrogate, which UTF-8
// forbids, so its three bytes give three.
constexpr char16_t kEnsanchado[] = u"ni\u00f1o \u20ac \U0001F600 \uFFFD \uFFFD \uFFFD\uFFFD\uFFFD";
#endif

TEST_F(CadenasAnchas, TextoEstrechoSeEnsancha) {
  EXPECT_EQ(utf8(toma_u(copiaforu_nousar_formatea(QB_W("%hs"), kEstrecho))), utf8(kEnsanchado));
}

TEST_F(CadenasAnchas, CopiasYConcatenacion) {
  EXPECT_EQ(toma_u(widestr_copia(QB_W("caf\u00e9"))), u"caf\u00e9");
  EXPECT_EQ(toma_u(widestr_copia(QB_W(""))), u"");
  EXPECT_EQ(toma_u(widestr_copia_n(QB_W("abcdef"), 3)), u"abc");
  // The count is an upper limit: the copy ends at the NUL even when 9 units are asked for.
  EXPECT_EQ(toma_u(widestr_copia_n(QB_W("ab"), 9)), u"ab");
  EXPECT_EQ(toma_u(widestr_copia_n(QB_W("ab"), 0)), u"");
  // U+1F600 takes a surrogate pair, so two units plus the x make 3.
  EXPECT_EQ(widestr_longitud(QB_W("\U0001F600x")), 3u);  // units, not characters

  // Appending to a NULL variable starts a new string.
  qb_wchar *w = nullptr;
  std::u16string esperado;
  // Each piece is the number's digits plus one unit, so the string reaches 23890 units through
  // many small appends.
  for (int i = 0; i < 5000; ++i) {
    std::u16string trozo = u16(std::to_string(i)) + u"\u00b7";
    widestr_concatena_n(&w, wc(trozo), static_cast<uint32_t>(trozo.size()));
    esperado += trozo;
  }
  ASSERT_EQ(widestr_longitud(w), esperado.size());
  EXPECT_TRUE(de_wc(w) == esperado);
  widestr_concatena_n(&w, QB_W("xyz"), 2);
  widestr_concatena_n(&w, QB_W("q\0r"), 3);  // stops at the NUL
  esperado += u"xyq";
  // With itself, growing.
  uint32_t n = widestr_longitud(w);
  // The text to append lies in the block that may have to move, so the append must still read it
  // correctly after growing.
  widestr_concatena_n(&w, w, n);
  esperado += esperado;
  EXPECT_TRUE(de_wc(w) == esperado);
  EXPECT_EQ(widestr_longitud(w), esperado.size());
  widestr_nousar_destruye(&w, kAqui, __LINE__);
  EXPECT_EQ(w, nullptr);
}

TEST_F(CadenasAnchas, Igualdad) {
  struct Caso {
    const qb_wchar *a, *b;
    qb_logico iguales;
  } casos[] = {
      {QB_W("abc"), QB_W("abc"), 1}, {QB_W("abc"), QB_W("ABC"), 0},  {QB_W(""), QB_W(""), 1},
      {QB_W("ab"), QB_W("abc"), 0},  {QB_W("\u00e9"), QB_W("e"), 0},
  };
  for (const Caso &c : casos) {
    EXPECT_EQ(widestr_nousar_cadenas_iguales(c.a, c.b, kAqui, __LINE__), c.iguales);
  }
}

TEST_F(CadenasAnchas, NulosSeInformanConLaUbicacionDelLlamador) {
  CapturaInformes captura;
  // NULL is reported yet compares as the empty text, hence equal to "".
  EXPECT_EQ(widestr_nousar_cadenas_iguales(nullptr, QB_W(""), "unidad_x", 71), 1);
  qb_wchar *nada = nullptr;
  widestr_nousar_destruye(&nada, "unidad_x", 72);
  widestr_nousar_destruye(nullptr, "unidad_x", 73);
  // The optional release accepts a variable that holds NULL, but a NULL address is still reported.
  widestr_nousar_destruye_opcional(nullptr, "unidad_x", 74);
  widestr_nousar_destruye_opcional(&nada, "unidad_x", 75);  // allowed
  // A narrow string is not a wide one: reported, not released.
  char *estrecha = cad_copia_cadena("e");
  qb_wchar *como_ancha = reinterpret_cast<qb_wchar *>(estrecha);
  widestr_nousar_destruye(&como_ancha, "unidad_x", 76);
  // The refused string is still owned, so it is released as narrow; otherwise the fixture's narrow
  // count would be off.
  quibstr_destruye(&estrecha);
  std::vector<prueba::Informe> informes = captura.informes();
  ASSERT_EQ(informes.size(), 5u);
  // The reports must come in call order. 75 is absent because that call is allowed.
  const int lineas[] = {71, 72, 73, 74, 76};
  for (size_t i = 0; i < informes.size(); ++i) {
    EXPECT_EQ(informes[i].ubicacion, "unidad_x");
    EXPECT_EQ(informes[i].linea, lineas[i]);
  }

  // Drops the five earlier reports so that the count below starts from zero.
  captura.limpia();
  // These calls take no caller location, so their reports carry "quibstr". The result is still an
  // owned empty string, which toma_u releases without a further report.
  EXPECT_EQ(toma_u(widestr_copia(nullptr)), u"");
  EXPECT_EQ(toma_u(widestr_copia_n(nullptr, 2)), u"");
  EXPECT_EQ(toma_u(copiaforu_nousar_formatea(nullptr)), u"");
  EXPECT_EQ(widestr_longitud(nullptr), 0u);
  widestr_concatena_n(nullptr, QB_W("a"), 1);
  // With no text to append, the NULL variable stays NULL and no string is made.
  widestr_concatena_n(&nada, nullptr, 1);
  EXPECT_EQ(nada, nullptr);
  informes = captura.informes();
  // One report for each of the six calls since the captura was emptied.
  EXPECT_EQ(informes.size(), 6u);
  for (const prueba::Informe &i : informes) EXPECT_EQ(i.ubicacion, "quibstr");
}

}  // namespace
