// exttradu.cpp - which extensions name the text files of the porextge and
// trgenera generator families, and which of those go through translation.
//
// Every comparison with a table entry goes through nomsfich_misma_extension
// (caller's extension first, entry second); only the numbered-extension
// rule looks at characters itself.  The exports call the unit's internal
// workers, never each other through the export table.
#include <array>

#include "asercion.h"
#include "quibdir.h"
#include "ubicaciones.h"
#include "zundra.h"

namespace {

constexpr const char *kUbicacion = zundra::kUbicacionExttradu;

// Text-file extensions without a translation step, in the order tested.
constexpr std::array<const char *, 8> kSinTraduccion = {
    "teg", "tlg", "ttg", "tug", "tincluye", "tcritvalo", "tgg", "tsg",
};

// Text-file extensions of the porextge family, in the order tested.
constexpr std::array<const char *, 42> kPorextge = {
    "atg",   "aqg",   "auag",  "cmg",   "cng",   "deg",   "dfg",   "gxg",   "iyg",
    "mpg",   "mug",   "nmg",   "nog",   "pcg",   "pgg",   "phg",   "pig",   "plg",
    "psg",   "ucg",   "vag",   "vfg",   "vpg",   "ssdg",  "psdg",  "csdg",  "sdg",
    "fsg",   "dfing", "zling", "csing", "psing", "ssing", "mting", "mqing", "dfcvg",
    "zlcvg", "cscvg", "pscvg", "sscvg", "mtcvg", "mqcvg",
};

// Text-file extensions of the trgenera family, with their server-generation
// value, in the order tested.  The first, "msg", is the one not translated.
struct ExtTrgenera {
  const char *ext;
  qb_logico servidor;
};
constexpr std::array<ExtTrgenera, 3> kTrgenera = {{{"msg", 0}, {"mtg", 1}, {"mqg", 1}}};
constexpr const char *kTrgeneraSinTraduccion = "msg";

template <typename Tabla>
bool en_tabla(const char *ext, const Tabla &tabla) {
  for (const char *entrada : tabla) {
    if (nomsfich_misma_extension(ext, entrada) == CIERTO) return true;
  }
  return false;
}

bool es_digito(char c) {
  return c >= '0' && c <= '9';
}

// Two decimal digits and a lower-case "g" ("07g", "12gx").  The first
// failing character stops the reading, so nothing past a NUL is read.
bool exttradu_es_ext_numerada(const char *ext) {
  if (!ZUNDRA_ASSERT_NO_NULO(ext)) return false;
  return es_digito(ext[0]) && es_digito(ext[1]) && ext[2] == 'g';
}

bool sin_pto_traduccion(const char *ext) {
  return en_tabla(ext, kSinTraduccion);
}

bool porextge(const char *ext) {
  return en_tabla(ext, kPorextge) || sin_pto_traduccion(ext) || exttradu_es_ext_numerada(ext);
}

// A missing out-parameter is reported and the answer still given; nothing
// is written through the null.
bool trgenera(const char *ext, qb_logico *es_generacion_servidor) {
  qb_logico propio = 0;
  if (!ZUNDRA_ASSERT_NO_NULO(es_generacion_servidor)) es_generacion_servidor = &propio;
  *es_generacion_servidor = 0;
  for (const ExtTrgenera &e : kTrgenera) {
    if (nomsfich_misma_extension(ext, e.ext) == CIERTO) {
      *es_generacion_servidor = e.servidor;
      return true;
    }
  }
  return false;
}

qb_logico logico(bool b) {
  return b ? CIERTO : FALSO;
}

}  // namespace

extern "C" {

qb_logico exttradu_es_ext_fichs_textos_sin_pto_traduccion(const char *ext) {
  return logico(sin_pto_traduccion(ext));
}

qb_logico exttradu_es_ext_fichero_de_textos_porextge(const char *ext) {
  return logico(porextge(ext));
}

qb_logico exttradu_es_ext_fichero_de_textos_con_traducci_porextge(const char *ext) {
  if (!porextge(ext)) return FALSO;
  return logico(!sin_pto_traduccion(ext));
}

qb_logico exttradu_es_ext_fichero_de_textos_trgenera(const char *ext,
                                                     qb_logico *es_generacion_servidor) {
  return logico(trgenera(ext, es_generacion_servidor));
}

qb_logico exttradu_es_ext_fichero_de_textos_con_traducci_trgenera(const char *ext) {
  qb_logico servidor = 0;
  if (!trgenera(ext, &servidor)) return FALSO;
  return logico(nomsfich_misma_extension(ext, kTrgeneraSinTraduccion) != CIERTO);
}

}  // extern "C"
