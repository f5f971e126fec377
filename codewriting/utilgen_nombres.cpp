// utilgen_nombres.cpp - utilgen's macro, project and message-file names.
//
// Three builders return new strings that the caller releases with
// quibstr_destruye: the project of a path (the name of the directory that
// holds the file), the compile macro of a project and the identifier of a
// message file.  The writers hand the caller's writer, their arguments
// unchanged and the text-output functions to the verbix primitive that
// words the line.  Nothing is checked here: null arguments go to the
// siblings, which report them.
#include "quibdir.h"
#include "quibstr.h"
#include "verbix.h"
#include "zundra.h"

namespace {

constexpr char kPrimeraParteMacroCompilacion[] = "compilacion_en";
constexpr char kSufijoFicheroMensajes[] = "_TXT";
// Only a backslash is stripped from the end of the directory part.
constexpr char kSeparadorDirectorio[] = "\\";

// The last component of the path's directory part, without one final
// backslash: a new string.
char *proyecto_de_path(const char *ruta) {
  char *directorio = cdir_ruta_acceso_directorio_fichero(ruta);
  if (cad_es_subcadena_final(directorio, kSeparadorDirectorio) == CIERTO) {
    cad_suprime_subcadena_final(&directorio, kSeparadorDirectorio);
  }
  char *proyecto = cdir_nombre_de_fichero_suprimiendo_path(directorio);
  quibstr_destruye(&directorio);
  return proyecto;
}

}  // namespace

extern "C" {

char *utilgen_proyecto_de_path(const char *ruta) {
  return proyecto_de_path(ruta);
}

void utilgen_escribe_macro_dll_de_path_generado(ctxt_escritor *h, const char *ruta) {
  // The project is built before anything is written.
  char *proyecto = proyecto_de_path(ruta);
  utilagco_escribe_macro_dll(h, proyecto, ctxt_escr_string_sin_salto_de_linea);
  quibstr_destruye(&proyecto);
}

void utilgen_escribe_define_unsigned_long(ctxt_escritor *h, const char *nombre, uint32_t valor) {
  utilagco_escribe_define_unsigned_long(h, nombre, valor, ctxt_escr_string,
                                        ctxt_escr_string_sin_salto_de_linea);
}

char *utilgen_nombre_macro_compilacion_proyecto(const char *proyecto) {
  char *macro = utilagco_nombre_compuesto_en_minusculas(kPrimeraParteMacroCompilacion, proyecto);
  cad_convertir_a_mayusculas(macro);
  return macro;
}

void utilgen_escribe_define_macro_mayusculas(ctxt_escritor *h, const char *nombre) {
  utilagco_escribe_define_macro_mayusculas(h, nombre, ctxt_escr_string,
                                           ctxt_escr_string_sin_salto_de_linea);
}

void utilgen_escribe_uso_macro_recurso_mayusculas(ctxt_escritor *h, const char *nombre) {
  utilagco_escribe_uso_macro_recurso_mayusculas(h, nombre, ctxt_escr_string);
}

char *utilgen_id_fichero_mensajes(const char *ruta) {
  char *id = cdir_nombre_base_fichero(ruta);
  // The suffix goes on after the conversion: it is already in capitals.
  cad_convertir_a_mayusculas(id);
  cad_concatena(&id, kSufijoFicheroMensajes);
  return id;
}

void utilgen_escribe_msglocal_original(ctxt_escritor *h, uint32_t valor) {
  utilagco_escribe_msglocal_original(h, valor, ctxt_escr_string_sin_salto_de_linea);
}

void utilgen_escribe_msg_original(ctxt_escritor *h, uint32_t valor1, uint32_t valor2) {
  utilagco_escribe_msg_original(h, valor1, valor2, ctxt_escr_string_sin_salto_de_linea);
}

}  // extern "C"
