// Wide <-> narrow conversions: UTF-8 on Linux, the ANSI code page (1252
// under wine with LC_ALL=C) on Windows.  The rule for ill-formed input is
// tested through every entry in codec_test.cpp.
#include <gtest/gtest.h>

#include <string>

#include "anchox.h"
#include "qbassert.h"
#include "quibstr.h"
#include "soporte.h"
#include "wideox.h"

using prueba::CapturaInformes;
using prueba::de_wc;
using prueba::toma;

namespace {

std::string a_narrow(const std::u16string &w) {
  return toma(unicode_a_salida_ANSI_tratando_error(prueba::wc(w)));
}

std::u16string a_wide(const std::string &n) {
  qb_wchar *w = utunicode_ANSI_a_UNICODE(n.c_str());
  std::u16string r = de_wc(w);
  widestr_nousar_destruye_opcional(&w, "prueba", __LINE__);
  return r;
}

struct Par {
  std::u16string ancho;
  std::string estrecho;
};

// The narrow form of each system: the ANSI code page 1252 on Windows,
// UTF-8 on Linux.
#if defined(_WIN32)
const Par kAnchoAEstrecho[] = {
    {u"", ""},
    {u"include <stdio.h>", "include <stdio.h>"},
    {u"caf\u00e9", "caf\xE9"},
    {u"\u20ac 5", "\x80 5"},
    {u"\u0101", "?"},         // no 1252 form, and no look-alike either
    {u"\uff02\uff3c", "??"},  // best fit would give a quote and a backslash
    {u"a\xD800z", "a?z"},     // lone surrogate
};
const Par kEstrechoAAncho[] = {
    {u"", ""},
    {u"abc", "abc"},
    {u"caf\u00e9", "caf\xE9"},
    {u"\u20ac", "\x80"},
};
// A sequence cut short by a NUL, read narrow (each byte a character of
// 1252) and written narrow.
const char16_t kAnchoDeNulCortado[] = u"\u00e2\u201a";
const char kEstrechoDeParCortado[] = "?";
// The narrow form of "a" + e-acute + "b".
const char kAEAgudaB[] =
    "a\xE9"
    "b";
#else
const Par kAnchoAEstrecho[] = {
    {u"", ""},
    {u"include <stdio.h>", "include <stdio.h>"},
    {u"caf\u00e9", "caf\xC3\xA9"},
    {u"\u20ac 5", "\xE2\x82\xAC 5"},
    {u"\u0101", "\xC4\x81"},
    {u"\U0001F600", "\xF0\x9F\x98\x80"},
    {u"a\xD800z", "a\xEF\xBF\xBDz"},
    {u"\xDC00", "\xEF\xBF\xBD"},
    {u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // a pair in the wrong order
    {u"x\xD83D", "x\xEF\xBF\xBD"},                  // cut short at the end
};
const Par kEstrechoAAncho[] = {
    {u"", ""},
    {u"abc", "abc"},
    {u"caf\u00e9", "caf\xC3\xA9"},
    {u"\u20ac", "\xE2\x82\xAC"},
    {u"\U0001F600", "\xF0\x9F\x98\x80"},
    {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
    {u"\uFFFF", "\xEF\xBF\xBF"},
    // Ill-formed input: codec_test.cpp, through every entry.
    {u"a\uFFFDb",
     "a\x80"
     "b"},
};
// A sequence cut short by a NUL, read narrow (one U+FFFD) and written
// narrow.
const char16_t kAnchoDeNulCortado[] = u"\uFFFD";
const char kEstrechoDeParCortado[] = "\xEF\xBF\xBD";
// The narrow form of "a" + e-acute + "b".
const char kAEAgudaB[] =
    "a\xC3\xA9"
    "b";
#endif

}  // namespace

TEST(Conversiones, AnchoAEstrecho) {
  for (const auto &c : kAnchoAEstrecho) {
    EXPECT_EQ(a_narrow(c.ancho), c.estrecho) << prueba::utf8(c.ancho);
  }
}

TEST(Conversiones, EstrechoAAncho) {
  for (const auto &c : kEstrechoAAncho) {
    EXPECT_EQ(a_wide(c.estrecho), c.ancho) << testing::PrintToString(c.estrecho);
  }
}

// A sequence cut short by the NUL is not completed by what lies after it.
TEST(Conversiones, NadaTrasElNul) {
  const char estrecho[] = "\xE2\x82\0\xAC";
  qb_wchar *w = utunicode_ANSI_a_UNICODE(estrecho);
  EXPECT_EQ(de_wc(w), kAnchoDeNulCortado);
  widestr_nousar_destruye(&w, "prueba", __LINE__);

  const std::u16string ancho(u"\xD83D\0\xDE00", 3);
  EXPECT_EQ(a_narrow(ancho), kEstrechoDeParCortado);
}

// Every character that the narrow form can hold comes back unchanged: each
// byte of code page 1252, each code point in UTF-8.
#if defined(_WIN32)
TEST(Conversiones, IdaYVuelta) {
  std::string todos;
  for (int c = 1; c < 256; ++c) todos += static_cast<char>(c);
  EXPECT_EQ(toma(unicode_a_salida_ANSI_tratando_error(prueba::wc(a_wide(todos)))), todos);
}
#else
TEST(Conversiones, IdaYVuelta) {
  std::u16string todos;
  for (char32_t c = 1; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    if (c < 0x10000) {
      todos += static_cast<char16_t>(c);
    } else {
      todos += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      todos += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  std::string estrecho = a_narrow(todos);
  EXPECT_EQ(estrecho, prueba::utf8(todos));
  EXPECT_TRUE(a_wide(estrecho) == todos);
}
#endif

TEST(Conversiones, NuloDaNuloSinInforme) {
  CapturaInformes captura;
  EXPECT_EQ(unicode_a_salida_ANSI_tratando_error(nullptr), nullptr);
  EXPECT_EQ(utunicode_ANSI_a_UNICODE(nullptr), nullptr);
  EXPECT_EQ(captura.cuantos(), 0u);
}

TEST(Conversiones, ResultadosContadosYLiberados) {
  prueba::Vivos antes = prueba::vivos();
  char *n = unicode_a_salida_ANSI_tratando_error(QB_W("abc"));
  qb_wchar *w = utunicode_ANSI_a_UNICODE("abc");
  prueba::Vivos durante = prueba::vivos();
  EXPECT_EQ(durante.cadenas, antes.cadenas + 1);
  EXPECT_EQ(durante.cadenas_u, antes.cadenas_u + 1);
  quibstr_destruye(&n);
  widestr_nousar_destruye(&w, "prueba", __LINE__);
  EXPECT_EQ(prueba::vivos(), antes) << prueba::describe(prueba::vivos());
}

TEST(Conversiones, CopiaAcotada) {
  // "a" + e-acute + "b": 3 bytes in 1252, 4 in UTF-8.
  const qb_wchar *texto = QB_W("a\u00e9b");
  const std::string entero = kAEAgudaB;
  const uint32_t largo = static_cast<uint32_t>(entero.size());
  EXPECT_EQ(anchox_copia_ansi(texto, nullptr, 0), largo);
  for (uint32_t capacidad = 1; capacidad <= largo + 2; ++capacidad) {
    char destino[16];
    std::fill(std::begin(destino), std::end(destino), '#');
    EXPECT_EQ(anchox_copia_ansi(texto, destino, capacidad), largo);
    EXPECT_EQ(std::string(destino), entero.substr(0, capacidad - 1)) << capacidad;
    EXPECT_EQ(destino[capacidad], '#') << capacidad;
  }
  CapturaInformes captura;
  char destino[4] = "xyz";
  EXPECT_EQ(anchox_copia_ansi(nullptr, destino, sizeof destino), 0u);
  EXPECT_STREQ(destino, "");
  EXPECT_EQ(anchox_copia_ansi(texto, nullptr, 8), largo);
  EXPECT_EQ(captura.cuantos(), 2u);
}
