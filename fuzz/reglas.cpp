// Fuzz target: the rules and names read from outside text: the five
// translation-extension answers, the project of a generated file, the
// file-name functions of quibdir, the project of a path and the
// message-file identifier.
//
// Input: up to four texts separated by NULs (a name or extension first,
// then parts for cdir_makepath).  Besides crashes it checks, for every
// input: the extension answers against the tables read here and their
// relations (translated = text file and not untranslated; the server
// flag only for mtg and mqg, reset otherwise); the project against the
// rule table, with its reports; that the name functions take a path apart
// and compose it again without losing a byte; and that no call reports on
// a text it was given or leaves a temporary alive.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "comprobacion.h"
#include "quibdir.h"
#include "quibstr.h"
#include "verbix.h"
#include "zundra.h"

namespace {

const std::vector<std::string> kSinTraduccion = {"teg",      "tlg",       "ttg", "tug",
                                                 "tincluye", "tcritvalo", "tgg", "tsg"};
const std::vector<std::string> kPorextge = {
    "atg",   "aqg",   "auag",  "cmg",   "cng",   "deg",   "dfg",   "gxg",   "iyg",
    "mpg",   "mug",   "nmg",   "nog",   "pcg",   "pgg",   "phg",   "pig",   "plg",
    "psg",   "ucg",   "vag",   "vfg",   "vpg",   "ssdg",  "psdg",  "csdg",  "sdg",
    "fsg",   "dfing", "zling", "csing", "psing", "ssing", "mting", "mqing", "dfcvg",
    "zlcvg", "cscvg", "pscvg", "sscvg", "mtcvg", "mqcvg"};

bool misma(const std::string &ext, const std::string &entrada) {
  return nomsfich_misma_extension(ext.c_str(), entrada.c_str()) == CIERTO;
}

bool en_tabla(const std::string &ext, const std::vector<std::string> &tabla) {
  for (const std::string &e : tabla) {
    if (misma(ext, e)) return true;
  }
  return false;
}

bool digito(char c) {
  return c >= '0' && c <= '9';
}

bool numerada(const std::string &ext) {
  return ext.size() >= 3 && digito(ext[0]) && digito(ext[1]) && ext[2] == 'g';
}

std::string mayusculas(std::string s) {
  for (char &c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

void extensiones(const std::string &ext) {
  const char *e = ext.c_str();
  qb_logico sin = exttradu_es_ext_fichs_textos_sin_pto_traduccion(e);
  qb_logico por = exttradu_es_ext_fichero_de_textos_porextge(e);
  qb_logico por_trad = exttradu_es_ext_fichero_de_textos_con_traducci_porextge(e);
  qb_logico servidor = CIERTO;  // must be reset when ext is not mtg or mqg
  qb_logico tr = exttradu_es_ext_fichero_de_textos_trgenera(e, &servidor);
  qb_logico tr_trad = exttradu_es_ext_fichero_de_textos_con_traducci_trgenera(e);

  bool e_sin = en_tabla(ext, kSinTraduccion);
  bool e_por = en_tabla(ext, kPorextge) || e_sin || numerada(ext);
  bool msg = misma(ext, "msg");
  bool servidor_esperado = !msg && (misma(ext, "mtg") || misma(ext, "mqg"));
  bool e_tr = msg || servidor_esperado;
  std::string d = "ext " + fuzz::visible(ext);
  FUZZ_VERIFICA(sin == (e_sin ? CIERTO : FALSO), d);
  FUZZ_VERIFICA(por == (e_por ? CIERTO : FALSO), d);
  FUZZ_VERIFICA(por_trad == (e_por && !e_sin ? CIERTO : FALSO), d);
  FUZZ_VERIFICA(tr == (e_tr ? CIERTO : FALSO), d);
  FUZZ_VERIFICA(servidor == (servidor_esperado ? CIERTO : FALSO), d);
  FUZZ_VERIFICA(tr_trad == (e_tr && !msg ? CIERTO : FALSO), d);
}

void proyecto(const std::string &nombre) {
  std::string ext = nomsfich_extension_fichero(nombre.c_str());
  std::string base = nomsfich_nombre_base_fichero(nombre.c_str());
  uint32_t informes = 0;
  std::string esperado;
  if (en_tabla(ext, {"txc", "txh"})) ++informes;
  if (en_tabla(ext, {"mtc", "mth", "mti", "mtg"})) {
    esperado = "_mater" + base.substr(0, 2) + ".dli";
  } else if (en_tabla(ext, {"mqc", "mqh", "mqi", "mqg"})) {
    esperado = "_maqui" + base.substr(0, 2) + ".dli";
  } else if (en_tabla(ext, {"plc", "plh", "ucc", "uch", "muc", "muh", "pcj", "psj", "phj", "muj",
                            "mpj"})) {
    esperado = "pliegos";
  } else if (en_tabla(ext, {"plg", "ucg", "pcg", "psg", "phg", "mug", "mpg"})) {
    esperado = "mensbase";
  } else if (misma(ext, "dxi")) {
    esperado = base.compare(0, 3, "efi") == 0 ? "qblincli" : "quibbloc";
  } else {
    ++informes;
    esperado = "";
  }
  fuzz::limpia_informes();
  char *r = genpath_proyecto_fichero_generado(nombre.c_str());
  FUZZ_VERIFICA(r != nullptr, fuzz::visible(nombre));
  std::string obtenido = fuzz::toma(r);
  std::string d = fuzz::visible(nombre) + " => " + fuzz::visible(obtenido);
  FUZZ_VERIFICA(obtenido == esperado, d);
  FUZZ_VERIFICA(fuzz::informes().cuantos == informes, d);
}

bool separador(char c) {
  return c == '\\' || c == '/';
}

void nombres(const std::string &ruta, const std::string &unidad, const std::string &directorio,
             const std::string &extension) {
  const char *r = ruta.c_str();
  std::string dir = fuzz::toma(cdir_ruta_acceso_directorio_fichero(r));
  std::string fichero = fuzz::toma(cdir_nombre_de_fichero_suprimiendo_path(r));
  std::string base = fuzz::toma(cdir_nombre_base_fichero(r));
  std::string ext = fuzz::toma(cdir_extension_fichero(r));
  std::string d = "ruta " + fuzz::visible(ruta) + " dir " + fuzz::visible(dir) + " fichero " +
                  fuzz::visible(fichero) + " base " + fuzz::visible(base) + " ext " +
                  fuzz::visible(ext) + " extension " + fuzz::visible(extension);

  // The directory and the file name are the path cut in two.
  FUZZ_VERIFICA(dir + fichero == ruta, d);
  for (char c : fichero) FUZZ_VERIFICA(!separador(c), d);
  // The file name is the base name, then the dot and the extension.
  FUZZ_VERIFICA(fichero == base + "." + ext || (ext.empty() && fichero == base), d);
  FUZZ_VERIFICA(ext.find('.') == std::string::npos, d);
  // Borrowed and owned forms agree.
  FUZZ_VERIFICA(ext == nomsfich_extension_fichero(r), d);
  FUZZ_VERIFICA(base == nomsfich_nombre_base_fichero(r), d);

  // The same-extension rule: reflexive, symmetric, blind to ASCII case
  // and to one leading dot.
  FUZZ_VERIFICA(misma(extension, extension), d);
  FUZZ_VERIFICA(misma(extension, mayusculas(extension)), d);
  if (extension.empty() || extension[0] != '.') FUZZ_VERIFICA(misma("." + extension, extension), d);
  FUZZ_VERIFICA(misma(ext, extension) == misma(extension, ext), d);

  // Composing gives the parts back, with the separators it adds.
  std::string compuesto = fuzz::toma(
      cdir_makepath(unidad.c_str(), directorio.c_str(), base.c_str(), extension.c_str()));
  std::string esperado;
  if (!unidad.empty()) esperado += unidad + (unidad.back() == ':' ? "" : ":");
  if (!directorio.empty()) esperado += directorio + (separador(directorio.back()) ? "" : "\\");
  esperado += base;
  if (!extension.empty()) esperado += (extension[0] == '.' ? "" : ".") + extension;
  FUZZ_VERIFICA(compuesto == esperado, d + " compuesto " + fuzz::visible(compuesto));

  // zundra's names built on them.
  std::string dir_sin_barra = dir;
  if (!dir_sin_barra.empty() && dir_sin_barra.back() == '\\') dir_sin_barra.pop_back();
  std::string proyecto_esperado =
      fuzz::toma(cdir_nombre_de_fichero_suprimiendo_path(dir_sin_barra.c_str()));
  FUZZ_VERIFICA(fuzz::toma(utilgen_proyecto_de_path(r)) == proyecto_esperado, d);
  FUZZ_VERIFICA(fuzz::toma(utilgen_id_fichero_mensajes(r)) == mayusculas(base) + "_TXT", d);
  std::string macro = fuzz::toma(utilgen_nombre_macro_compilacion_proyecto(r));
  bool une = !ruta.empty() && ruta[0] != '_';
  FUZZ_VERIFICA(macro == mayusculas("compilacion_en" + std::string(une ? "_" : "") + ruta),
                d + " macro " + fuzz::visible(macro));
}

void comprueba(const uint8_t *datos, size_t n) {
  fuzz::Lector lector(datos, n);
  std::string primero = lector.texto();
  std::string unidad = lector.texto();
  std::string directorio = lector.texto();
  std::string extension = lector.texto();

  fuzz::Vivos antes = fuzz::vivos();
  fuzz::limpia_informes();
  extensiones(primero);
  extensiones(extension);
  nombres(primero, unidad, directorio, extension);
  FUZZ_VERIFICA(fuzz::informes().cuantos == 0, fuzz::visible(primero));
  proyecto(primero);
  FUZZ_VERIFICA(fuzz::vivos() == antes,
                fuzz::describe(antes) + " / " + fuzz::describe(fuzz::vivos()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *datos, size_t n) {
  comprueba(datos, n);
  return 0;
}
