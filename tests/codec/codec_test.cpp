// The one text codec, through every sibling entry that converts text: the
// Unicode Standard's ill-formed UTF-8 examples where narrow text is UTF-8
// (Linux), lone and reversed surrogates on both targets.  Every entry must
// give the same result: one U+FFFD for each maximal ill-formed subpart,
// or, for the editable-text record reader, a refusal.
#include "codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ambix.h"
#include "anchox.h"
#include "fundix.h"
#include "oraculo_utf.h"
#include "quibio.h"
#include "quibstr.h"
#include "soporte.h"
#include "verbix.h"
#include "wideox.h"

using prueba::de_wc;
using prueba::toma;
using prueba::wc;

namespace {

std::u16string toma_u(qb_wchar *w) {
  std::u16string r = de_wc(w);
  widestr_nousar_destruye_opcional(&w, "prueba", __LINE__);
  return r;
}

// Every entry that turns narrow text into wide text.
struct Ensanchador {
  const char *nombre;
  std::u16string (*convierte)(const std::string &);
};

const Ensanchador kEnsanchadores[] = {
    {"utunicode_ANSI_a_UNICODE",
     [](const std::string &s) { return toma_u(utunicode_ANSI_a_UNICODE(s.c_str())); }},
    {"copiaforu_nousar_formatea %hs",
     [](const std::string &s) {
       return toma_u(copiaforu_nousar_formatea(QB_W("%hs"), s.c_str()));
     }},
    {"copiaforu_nousar_formatea %.40hs",
     [](const std::string &s) {
       return toma_u(copiaforu_nousar_formatea(QB_W("%.40hs"), s.c_str()));
     }},
    {"codec ansi_a_ancho",
     [](const std::string &s) {
       std::u16string r(zundra_codec::ansi_a_ancho(s.data(), s.size(), nullptr, 0), u'\0');
       zundra_codec::ansi_a_ancho(s.data(), s.size(), reinterpret_cast<qb_wchar *>(r.data()),
                                  r.size());
       return r;
     }},
};

// Every entry that turns wide text into narrow text.
struct Estrechador {
  const char *nombre;
  std::string (*convierte)(const std::u16string &);
};

const Estrechador kEstrechadores[] = {
    {"unicode_a_salida_ANSI_tratando_error",
     [](const std::u16string &w) { return toma(unicode_a_salida_ANSI_tratando_error(wc(w))); }},
    {"anchox_copia_ansi",
     [](const std::u16string &w) {
       std::string r(anchox_copia_ansi(wc(w), nullptr, 0) + 1, '#');
       anchox_copia_ansi(wc(w), r.data(), static_cast<uint32_t>(r.size()));
       r.pop_back();
       return r;
     }},
    {"ambix_texto_contexto",
     [](const std::u16string &w) {
       contexto_dentroDeContexto_u(wc(w));
       std::string r = toma(ambix_texto_contexto(ambix_num_contextos() - 1));
       contexto_fueraDeContexto_u(wc(w));
       return r;
     }},
    {"ambix_describe_contextos",
     [](const std::u16string &w) {
       contexto_dentroDeContexto_u(wc(w));
       std::string r = toma(ambix_describe_contextos());
       contexto_fueraDeContexto_u(wc(w));
       return r;
     }},
    {"f_lc_fopen_u, the name in its report",
     [](const std::u16string &w) {
       // A name that names no file: the report says it as narrow text.
       prueba::CapturaInformes captura;
       const std::u16string nombre = u"falta/" + w;
       EXPECT_EQ(f_lc_fopen_u(wc(nombre), QB_W("rb"), "prueba", 1), nullptr);
       EXPECT_EQ(captura.cuantos(), 1u);
       if (captura.cuantos() == 0) return std::string("(sin informe)");
       const std::string texto = captura.informes()[0].expresion;
       const std::string inicio = "no se puede abrir \"falta/";
       const size_t fin = texto.rfind("\" (rb)");
       if (texto.rfind(inicio, 0) != 0 || fin == std::string::npos) return texto;
       return texto.substr(inicio.size(), fin - inicio.size());
     }},
    {"codec ancho_a_ansi",
     [](const std::u16string &w) {
       const auto *p = reinterpret_cast<const qb_wchar *>(w.data());
       std::string r(zundra_codec::ancho_a_ansi(p, w.size(), nullptr, 0), '\0');
       zundra_codec::ancho_a_ansi(p, w.size(), r.data(), r.size());
       return r;
     }},
};

// The editable-text record reader takes a wide string's UTF-8 strictly:
// the value, or nothing when the context refused it.
bool lee_ancha_de_texto(const std::string &bytes, std::u16string *valor) {
  const std::string texto = "w = u\"" + bytes + "\"\n";
  fichmem *fm = fichmem_crea_de_bytes(texto.data(), static_cast<uint32_t>(texto.size()));
  prueba::CapturaInformes captura;
  quibsave *c = quibsave_fichmem_texto_para_lectura(fm);
  qb_wchar *w = nullptr;
  quibsave_cadena_u(c, "w", &w);
  const bool leido = quibsave_cierra_fichmem_para_lectura_al_final(&c) == CIERTO;
  *valor = toma_u(w);
  fichmem_destruye(&fm);
  return leido;
}

// The Unicode Standard's examples of ill-formed UTF-8 (chapter 3, "U+FFFD
// substitution of maximal subparts"), and the edges of the well-formed
// ranges.
struct CasoUtf8 {
  std::string bytes;
  std::u16string ancho;
};

const CasoUtf8 kCasosUtf8[] = {
    // Well formed, at the edges of each row of the table.
    {"abc", u"abc"},
    {"\xC2\x80", u"\u0080"},
    {"\xDF\xBF", u"\u07FF"},
    {"\xE0\xA0\x80", u"\u0800"},
    {"\xED\x9F\xBF", u"\uD7FF"},
    {"\xEE\x80\x80", u"\uE000"},
    {"\xEF\xBF\xBF", u"\uFFFF"},
    {"\xF0\x90\x80\x80", u"\U00010000"},
    {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    {"\xEF\xBF\xBD", u"\uFFFD"},  // a real U+FFFD
    // Lone continuation bytes: each one.
    {"\x80", u"\uFFFD"},
    {"\xBF", u"\uFFFD"},
    {"a\x80\xBF"
     "b",
     u"a\uFFFD\uFFFDb"},
    // Truncated sequences: the prefix is one, the next byte stays.
    {"\xC3", u"\uFFFD"},
    {"\xC3"
     "A",
     u"\uFFFDA"},
    {"\xE2\x82", u"\uFFFD"},
    {"\xE2\x82"
     "A",
     u"\uFFFDA"},
    {"\xF0\x9F\x98", u"\uFFFD"},
    {"\xF0\x9F\x98"
     "\"",
     u"\uFFFD\""},
    {"\xC3\xA9\xC3", u"\u00e9\uFFFD"},
    {"\xE2\x82\xE2\x82\xAC", u"\uFFFD\u20ac"},
    // Overlong forms: the lead begins nothing valid with that next byte.
    {"\xC0\xAF", u"\uFFFD\uFFFD"},
    {"\xC0\x80", u"\uFFFD\uFFFD"},
    {"\xC1\xBF", u"\uFFFD\uFFFD"},
    {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
    {"\xE0\x9F\xBF", u"\uFFFD\uFFFD\uFFFD"},
    {"\xF0\x80\x80\xAF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    // Surrogates, alone and as a pair in UTF-8 (CESU-8).
    {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
    {"\xED\xBF\xBF", u"\uFFFD\uFFFD\uFFFD"},
    {"\xED\xA0\xBD\xED\xB8\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
    // Past U+10FFFF, and bytes that begin nothing.
    {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"\xF5\x80\x80\x80"
     "A",
     u"\uFFFD\uFFFD\uFFFD\uFFFDA"},
    {"\xF7\xBF\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"\xFF\xFE", u"\uFFFD\uFFFD"},
    // The standard's own examples.
    {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
     u"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
    {"\xE1\x80\xE2\xF0\x91\x92\xF1\xBF\x41", u"\uFFFD\uFFFD\uFFFD\uFFFDA"},
};

// Lone and reversed surrogates.  On Linux each becomes U+FFFD (EF BF BD);
// on Windows, the code page's default character.
struct CasoUtf16 {
  std::u16string ancho;
  std::string linux, windows;
};

#define R "\xEF\xBF\xBD"
const CasoUtf16 kCasosUtf16[] = {
    {u"abc", "abc", "abc"},
    {u"caf\u00e9", "caf\xC3\xA9", "caf\xE9"},
    {std::u16string(u"a\xD800z", 3), "a" R "z", "a?z"},
    {std::u16string(u"\xDC00", 1), R, "?"},
    {std::u16string(u"\xDBFF", 1), R, "?"},
    {std::u16string(u"\xDE00\xD83D", 2), R R, "??"},  // a pair in the wrong order
    {std::u16string(u"x\xD83D", 2), "x" R, "x?"},     // cut short at the end
    {std::u16string(u"\xD83D\xD83Dz", 3), R R "z", "??z"},
    {std::u16string(u"\xDC00\xDC00", 2), R R, "??"},
};
#undef R

// The narrow-text entries where narrow text is UTF-8 (Linux): each reads
// the case as the codec does, and the wide literal of the bytes is the
// literal of what they convert to.  Where narrow text is a code page
// (Windows), Codec.CodigoAnsiIgualPorCadaEntrada reads it instead.
#if defined(_WIN32)
void espera_entradas_estrechas_utf8(const CasoUtf8 &, const std::string &) {}
#else
void espera_entradas_estrechas_utf8(const CasoUtf8 &c, const std::string &que) {
  for (const Ensanchador &e : kEnsanchadores) {
    EXPECT_EQ(e.convierte(c.bytes), c.ancho) << e.nombre << " " << que;
  }
  // The quoting is one to one.
  EXPECT_EQ(toma(utilagco_dame_cadena_u_entrecomillada(c.bytes.c_str())),
            toma(utilagco_dame_cadena_u_entrecomillada(prueba::utf8(c.ancho).c_str())))
      << que;
  // And the literal of the wide text it converts to.
  EXPECT_EQ(toma(utilagco_dame_cadena_u_entrecomillada(c.bytes.c_str())),
            toma(utilagco_dame_cadena_u_entrecomillada_de_ancho(prueba::wc(c.ancho))))
      << que;
}
#endif

// The narrow text a wide case gives on this system.
#if defined(_WIN32)
const std::string &estrecho_esperado(const CasoUtf16 &c) {
  return c.windows;
}
#else
const std::string &estrecho_esperado(const CasoUtf16 &c) {
  return c.linux;
}
#endif

}  // namespace

// The editable-text record reader and the codec's UTF-8 form take UTF-8
// on both targets; the narrow-text entries too where narrow text is UTF-8.
TEST(Codec, Utf8MalFormadoIgualPorCadaEntrada) {
  for (const CasoUtf8 &c : kCasosUtf8) {
    const std::string que = testing::PrintToString(c.bytes);
    EXPECT_EQ(oraculo_utf::a_utf16(c.bytes), c.ancho) << "oraculo " << que;
    std::u16string directo(zundra_codec::utf8_a_utf16(c.bytes.data(), c.bytes.size(), nullptr, 0),
                           u'\0');
    zundra_codec::utf8_a_utf16(c.bytes.data(), c.bytes.size(),
                               reinterpret_cast<qb_wchar *>(directo.data()), directo.size());
    EXPECT_EQ(directo, c.ancho) << "codec utf8_a_utf16 " << que;
    // The record reader refuses exactly the ill-formed ones.
    bool bien = false;
    oraculo_utf::a_utf16(c.bytes, &bien);
    std::u16string leido;
    EXPECT_EQ(lee_ancha_de_texto(c.bytes, &leido), bien) << "lector de texto " << que;
    if (bien) {
      EXPECT_EQ(leido, c.ancho) << que;
    }
    // The UTF-8 reading: the same on both targets, whatever the code page.
    EXPECT_EQ(toma_u(utunicode_UTF8_a_UNICODE(c.bytes.c_str())), c.ancho)
        << "utunicode_UTF8_a_UNICODE " << que;
    espera_entradas_estrechas_utf8(c, que);
  }
}

#if defined(_WIN32)
// Where narrow text is a code page (1252 under the tests' LC_ALL=C), every
// narrow-text entry reads it the same way.
TEST(Codec, CodigoAnsiIgualPorCadaEntrada) {
  const CasoUtf8 casos[] = {
      {"abc", u"abc"},
      {"caf\xE9", u"caf\u00e9"},
      {"\x80 5", u"\u20ac 5"},
      {"\xE2\x82"
       "A",
       u"\u00e2\u201aA"},
      {"\xFF", u"\u00ff"},
  };
  for (const CasoUtf8 &c : casos) {
    for (const Ensanchador &e : kEnsanchadores) {
      EXPECT_EQ(e.convierte(c.bytes), c.ancho)
          << e.nombre << " " << testing::PrintToString(c.bytes);
    }
  }
}
#endif

TEST(Codec, SurrogatesSueltosIgualPorCadaEntrada) {
  for (const CasoUtf16 &c : kCasosUtf16) {
    const std::string &esperado = estrecho_esperado(c);
    EXPECT_EQ(oraculo_utf::a_utf8(c.ancho), c.linux) << "oraculo";
    for (const Estrechador &e : kEstrechadores) {
      EXPECT_EQ(e.convierte(c.ancho), esperado) << e.nombre << " " << prueba::utf8(c.ancho);
    }
  }
}

// The strict form stops at the first lone surrogate and says where.
TEST(Codec, FormaEstricta) {
  const struct {
    std::u16string ancho;
    size_t donde;
    std::string antes;
  } casos[] = {
      {u"abc\u00e9\U0001F600", zundra_codec::kBienFormado, "abc\xC3\xA9\xF0\x9F\x98\x80"},
      {std::u16string(u"ab\xD800z", 4), 2, "ab"},
      {std::u16string(u"\xDC00\xD800", 2), 0, ""},
      {std::u16string(u"\u00e9\xD83D", 2), 1, "\xC3\xA9"},
  };
  for (const auto &c : casos) {
    char destino[32];
    size_t total = 99;
    const auto *p = reinterpret_cast<const qb_wchar *>(c.ancho.data());
    EXPECT_EQ(
        zundra_codec::utf16_a_utf8_estricto(p, c.ancho.size(), destino, sizeof destino, &total),
        c.donde);
    EXPECT_EQ(std::string(destino, total), c.antes);
  }
}

// A conversion into less room than it needs writes the first units and
// still measures the whole.
TEST(Codec, CapacidadCorta) {
  const std::string bytes = "a\xC3\xA9\xF0\x9F\x98\x80";
  qb_wchar w[4] = {9, 9, 9, 9};
  EXPECT_EQ(zundra_codec::utf8_a_utf16(bytes.data(), bytes.size(), w, 3), 4u);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(w), 4),
            std::u16string(u"a\u00e9\xD83D\x0009", 4));
  char b[5] = "####";
  const std::u16string ancho = u"a\u00e9\U0001F600";
  EXPECT_EQ(zundra_codec::utf16_a_utf8(reinterpret_cast<const qb_wchar *>(ancho.data()),
                                       ancho.size(), b, 4),
            7u);
  EXPECT_EQ(std::string(b, 4), "a\xC3\xA9\xF0");
}
