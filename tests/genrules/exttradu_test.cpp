// exttradu_test.cpp - the five answers about translation text-file
// extensions, for every table entry, the numbered rule and the checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "soporte.h"
#include "zundra.h"

namespace {

// The five answers for one extension, and the server-generation flag.
struct Respuestas {
  qb_logico sin_traduccion, porextge, porextge_traducido, trgenera, servidor, trgenera_traducido;
  bool operator==(const Respuestas &) const = default;
};

constexpr Respuestas kSinTraduccion{1, 1, 0, 0, 0, 0};
constexpr Respuestas kPorextge{0, 1, 1, 0, 0, 0};
constexpr Respuestas kTrgeneraSinTraduccion{0, 0, 0, 1, 0, 0};
constexpr Respuestas kTrgeneraServidor{0, 0, 0, 1, 1, 1};
constexpr Respuestas kNinguna{0, 0, 0, 0, 0, 0};

std::ostream &operator<<(std::ostream &o, const Respuestas &r) {
  return o << "{" << r.sin_traduccion << r.porextge << r.porextge_traducido << r.trgenera
           << r.servidor << r.trgenera_traducido << "}";
}

Respuestas responde(const char *ext) {
  Respuestas r;
  r.sin_traduccion = exttradu_es_ext_fichs_textos_sin_pto_traduccion(ext);
  r.porextge = exttradu_es_ext_fichero_de_textos_porextge(ext);
  r.porextge_traducido = exttradu_es_ext_fichero_de_textos_con_traducci_porextge(ext);
  r.servidor = 1;  // the call must clear a flag that held 1
  r.trgenera = exttradu_es_ext_fichero_de_textos_trgenera(ext, &r.servidor);
  r.trgenera_traducido = exttradu_es_ext_fichero_de_textos_con_traducci_trgenera(ext);
  return r;
}

struct Caso {
  const char *ext;
  Respuestas respuestas;
};

std::vector<Caso> casos() {
  std::vector<Caso> c;
  for (const char *e : {"teg", "tlg", "ttg", "tug", "tincluye", "tcritvalo", "tgg", "tsg"}) {
    c.push_back({e, kSinTraduccion});
  }
  for (const char *e :
       {"atg",   "aqg",   "auag",  "cmg",   "cng",   "deg",   "dfg",   "gxg",   "iyg",
        "mpg",   "mug",   "nmg",   "nog",   "pcg",   "pgg",   "phg",   "pig",   "plg",
        "psg",   "ucg",   "vag",   "vfg",   "vpg",   "ssdg",  "psdg",  "csdg",  "sdg",
        "fsg",   "dfing", "zling", "csing", "psing", "ssing", "mting", "mqing", "dfcvg",
        "zlcvg", "cscvg", "pscvg", "sscvg", "mtcvg", "mqcvg"}) {
    c.push_back({e, kPorextge});
  }
  c.push_back({"msg", kTrgeneraSinTraduccion});
  c.push_back({"mtg", kTrgeneraServidor});
  c.push_back({"mqg", kTrgeneraServidor});
  // The numbered rule: two digits and a lower-case g, whatever follows.
  for (const char *e : {"07g", "99gx", "00g", "12g.x"}) c.push_back({e, kPorextge});
  for (const char *e : {"7g", "123g", "0ag", "a0g", "12G", "12", "1", "", "g",
                        "\xb9\xb2g",  // bytes of 128 and above are never digits
                        "mtgx", "pl", "plgx", "tsgg"}) {
    c.push_back({e, kNinguna});
  }
  // Comparisons go through the file-name sibling's rule (case, leading dot).
  c.push_back({"PLG", kPorextge});
  c.push_back({".tsg", kSinTraduccion});
  c.push_back({"MtG", kTrgeneraServidor});
  return c;
}

TEST(Exttradu, CadaExtensionConLasCincoRespuestas) {
  prueba::Vivos antes = prueba::vivos();
  prueba::CapturaInformes informes;
  for (const Caso &c : casos()) {
    EXPECT_EQ(responde(c.ext), c.respuestas) << "ext \"" << c.ext << "\"";
  }
  EXPECT_EQ(informes.cuantos(), 0u);
  EXPECT_EQ(prueba::vivos(), antes);
}

// The reports of one call: how many came from the file-name sibling (one
// per comparison with a null extension) and the unit's own, in order.
struct Informes {
  size_t de_quibdir = 0;
  std::vector<std::string> propios;  // expression texts, located in exttradu
  bool propios_al_final = true;      // no sibling report after the unit's first
};

template <typename F>
Informes informes_de(F llamada) {
  prueba::CapturaInformes captura;
  llamada();
  Informes r;
  for (const prueba::Informe &i : captura.informes()) {
    if (i.ubicacion == "quibdir") {
      ++r.de_quibdir;
      if (!r.propios.empty()) r.propios_al_final = false;
    } else {
      EXPECT_EQ(i.ubicacion, "exttradu (ZUNDRA.DLL)");
      EXPECT_GT(i.linea, 0);
      r.propios.push_back(i.expresion);
    }
  }
  return r;
}

TEST(Exttradu, UnaExtensionNulaSeInformaTrasCompararTodasLasEntradas) {
  using V = std::vector<std::string>;
  const V nulo{"(ext) != NULL"};
  Informes r =
      informes_de([] { EXPECT_EQ(exttradu_es_ext_fichero_de_textos_porextge(nullptr), 0); });
  EXPECT_EQ(r.de_quibdir, 42u + 8u);  // every entry of both tables first
  EXPECT_EQ(r.propios, nulo);
  EXPECT_TRUE(r.propios_al_final);

  r = informes_de(
      [] { EXPECT_EQ(exttradu_es_ext_fichero_de_textos_con_traducci_porextge(nullptr), 0); });
  EXPECT_EQ(r.de_quibdir, 42u + 8u);
  EXPECT_EQ(r.propios, nulo);
  EXPECT_TRUE(r.propios_al_final);

  // The other three never reach the numbered rule.
  r = informes_de([] { EXPECT_EQ(exttradu_es_ext_fichs_textos_sin_pto_traduccion(nullptr), 0); });
  EXPECT_EQ(r.de_quibdir, 8u);
  EXPECT_EQ(r.propios, V{});

  r = informes_de([] {
    qb_logico servidor = 1;
    EXPECT_EQ(exttradu_es_ext_fichero_de_textos_trgenera(nullptr, &servidor), 0);
    EXPECT_EQ(servidor, 0);
  });
  EXPECT_EQ(r.de_quibdir, 3u);
  EXPECT_EQ(r.propios, V{});

  r = informes_de(
      [] { EXPECT_EQ(exttradu_es_ext_fichero_de_textos_con_traducci_trgenera(nullptr), 0); });
  EXPECT_EQ(r.de_quibdir, 3u);
  EXPECT_EQ(r.propios, V{});
}

TEST(Exttradu, UnIndicadorNuloSeInformaAlEntrarYNoSeEscribe) {
  using V = std::vector<std::string>;
  const V nulo{"(es_generacion_servidor) != NULL"};
  // The answer is still given; nothing is written (a write would crash).
  Informes r =
      informes_de([] { EXPECT_EQ(exttradu_es_ext_fichero_de_textos_trgenera("mtg", nullptr), 1); });
  EXPECT_EQ(r.propios, nulo);
  r = informes_de([] { EXPECT_EQ(exttradu_es_ext_fichero_de_textos_trgenera("plg", nullptr), 0); });
  EXPECT_EQ(r.propios, nulo);
  // On entry: before any comparison reaches the sibling.
  r = informes_de(
      [] { EXPECT_EQ(exttradu_es_ext_fichero_de_textos_trgenera(nullptr, nullptr), 0); });
  EXPECT_EQ(r.propios, nulo);
  EXPECT_EQ(r.de_quibdir, 3u);
  EXPECT_FALSE(r.propios_al_final);
}

}  // namespace
