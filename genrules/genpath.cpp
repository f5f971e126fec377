// genpath.cpp - the project a generated file belongs to, from the file's
// extension (and, for some extensions, its base name).
//
// Rules are tested in table order and the first match decides.  "txc" and
// "txh" must not be asked about: they are reported and then, as no rule
// holds them, reported again as uncovered.  An uncovered extension (or a
// name without one) is reported and answered with a new empty string, so
// that every call hands the caller an owned string to release.
#include <initializer_list>

#include "asercion.h"
#include "quibdir.h"
#include "quibstr.h"
#include "ubicaciones.h"
#include "zundra.h"

namespace {

constexpr const char *kUbicacion = zundra::kUbicacionGenpath;

bool es_alguna(const char *ext, std::initializer_list<const char *> entradas) {
  for (const char *entrada : entradas) {
    if (nomsfich_misma_extension(ext, entrada) == CIERTO) return true;
  }
  return false;
}

// The ".dli" project of the families "_mater" and "_maqui": the suffix,
// the first two characters of the base name (fewer when it is shorter),
// then ".dli".
char *genpath_nombre_dli(const char *nombre_fichero, const char *sufijo) {
  const char *base = nomsfich_nombre_base_fichero(nombre_fichero);
  char *inicio = cad_subcadena_inicial(base, 2);
  char *dli = nousar_formatea("%s%s.dli", sufijo, inicio);
  quibstr_destruye(&inicio);
  return dli;
}

}  // namespace

extern "C" {

char *genpath_proyecto_fichero_generado(const char *nombre_fichero) {
  const char *ext = nomsfich_extension_fichero(nombre_fichero);
  ZUNDRA_ASSERT_TEXTO(!es_alguna(ext, {"txc", "txh"}), "");

  if (es_alguna(ext, {"mtc", "mth", "mti", "mtg"})) {
    return genpath_nombre_dli(nombre_fichero, "_mater");
  }
  if (es_alguna(ext, {"mqc", "mqh", "mqi", "mqg"})) {
    return genpath_nombre_dli(nombre_fichero, "_maqui");
  }
  if (es_alguna(ext,
                {"plc", "plh", "ucc", "uch", "muc", "muh", "pcj", "psj", "phj", "muj", "mpj"})) {
    return cad_copia_cadena("pliegos");
  }
  if (es_alguna(ext, {"plg", "ucg", "pcg", "psg", "phg", "mug", "mpg"})) {
    return cad_copia_cadena("mensbase");
  }
  if (es_alguna(ext, {"dxi"})) {
    const char *base = nomsfich_nombre_base_fichero(nombre_fichero);
    return cad_copia_cadena(cad_es_subcadena_inicial(base, "efi") == CIERTO ? "qblincli"
                                                                            : "quibbloc");
  }
  ZUNDRA_ASSERT_TEXTO(false, "");
  return cad_copia_cadena("");
}

}  // extern "C"
