// utilgen_marcas.cpp - utilgen's marker texts and directive writers.
//
// Each writer hands the caller's writer, its own arguments unchanged and
// the text-output functions to the verbix primitive that words the line.
// The wide twins convert their one wide text to narrow text, call their
// narrow sister and release the converted text.
#include "zundra.h"

#include "anchox.h"
#include "fundix2.h"
#include "quibstr.h"
#include "ubicaciones.h"
#include "verbix.h"

namespace {

// Location text handed over with __LINE__ to the wide comparison below, the one call here that
// takes a location.
constexpr const char *kUbicacion = zundra::kUbicacionUtilgen;

// Each text exists as a narrow and a wide constant. Change both together, or the plain and _u
// functions will disagree about the same marker.
constexpr char kImplementar[] = "Implementar!!!!";
constexpr qb_wchar kImplementarU[] = QB_W("Implementar!!!!");
constexpr char kExportable[] = "Exportable:";
constexpr qb_wchar kExportableU[] = QB_W("Exportable:");

}  // namespace

extern "C" {

// The four text getters return pointers to constants with static storage: they stay valid for the
// whole run and must not go to quibstr_destruye, unlike the strings built in utilgen_nombres.cpp.
const char *utilgen_texto_implementar_tarsemo(void) { return kImplementar; }

const qb_wchar *utilgen_texto_implementar_tarsemo_u(void) { return kImplementarU; }

// Compares with the same constant that the getter returns, so a reworded marker is written and
// recognised alike, but files holding the old wording no longer match.
qb_logico utilgen_es_texto_implementar_tarsemo(const char *texto) {
  return cad_cadenas_iguales(kImplementar, texto);
}

qb_logico utilgen_es_texto_implementar_tarsemo_u(const qb_wchar *texto) {
  return widestr_nousar_cadenas_iguales(kImplementarU, texto, kUbicacion, __LINE__);
}

const char *utilgen_marca_texto_exportable(void) { return kExportable; }

const qb_wchar *utilgen_marca_texto_exportable_u(void) { return kExportableU; }

void utilgen_escribe_separacion_funciones(ctxt_escritor *h) {
  utilagco_escribe_separacion_funciones(h, ctxt_escr_string);
}

void utilgen_escribe_include(ctxt_escritor *h, const char *nombre_fichero) {
  utilagco_escribe_include(h, nombre_fichero, ctxt_escr_string);
}

void utilgen_escribe_include_con_ext(ctxt_escritor *h, const char *nombre_fichero,
                                     const char *extension) {
  utilagco_escribe_include_con_ext(h, nombre_fichero, extension, ctxt_escr_string);
}

void utilgen_escribe_pragma_version(ctxt_escritor *h, const char *version) {
  // The primitive gets both output functions, the one that ends the line first and the one without
  // a line break second. Keep that order: both are called with a text and a writer.
  utilagco_escribe_pragma_version(h, version, ctxt_escr_string,
                                  ctxt_escr_string_sin_salto_de_linea);
}

void utilgen_escribe_pragma_acceso_fichero(ctxt_escritor *h, const char *fichero,
                                           uint32_t valor) {
  // The one value not supplied by the caller: the unit name is asked for on every call, with 0,
  // and is not released here.
  const char *unidad_red = subred_nombre_unidad(0);
  utilagco_escribe_pragma_acceso_fichero(h, fichero, valor, unidad_red, ctxt_escr_string);
}

void utilgen_escribe_pragma_acceso_linea_fichero(ctxt_escritor *h, const char *fichero,
                                                 uint32_t valor1, uint32_t valor2) {
  const char *unidad_red = subred_nombre_unidad(0);
  utilagco_escribe_pragma_acceso_linea_fichero(h, fichero, valor1, valor2, unidad_red,
                                               ctxt_escr_string);
}

void utilgen_escribe_pragma_message(ctxt_escritor *h, const char *mensaje) {
  utilagco_escribe_pragma_message(h, mensaje, ctxt_escr_string);
}

// genmuestra.c writes this line between #if 0 and #endif, so that the generated header still
// compiles.
void utilgen_escribe_error(ctxt_escritor *h, const char *texto) {
  utilagco_escribe_error(h, texto, ctxt_escr_string);
}

void utilgen_escribe_macro_dll(ctxt_escritor *h, const char *proyecto) {
  // Only the function without a line break is passed, because the macro sits inside a line:
  // genmuestra.c writes "#define " before it and ends the line itself.
  utilagco_escribe_macro_dll(h, proyecto, ctxt_escr_string_sin_salto_de_linea);
}

// ---- wide twins ----------------------------------------------------------

void utilgen_escribe_pragma_version_u(ctxt_escritor *h, const qb_wchar *version) {
  char *estrecho = unicode_a_salida_ANSI_tratando_error(version);
  // The narrow text must outlive this call, so it is released only afterwards.
  utilgen_escribe_pragma_version(h, estrecho);
  quibstr_destruye(&estrecho);
}

void utilgen_escribe_pragma_acceso_fichero_u(ctxt_escritor *h, const qb_wchar *fichero,
                                             uint32_t valor) {
  char *estrecho = unicode_a_salida_ANSI_tratando_error(fichero);
  // Going through the narrow sister also brings in the unit name lookup, which is therefore not
  // repeated here.
  utilgen_escribe_pragma_acceso_fichero(h, estrecho, valor);
  // The two file twins use the optional release, which libera_modulo in genmuestra.c uses for
  // fields that may still be null; the other wide twins use the plain one.
  quibstr_destruye_opcional(&estrecho);
}

void utilgen_escribe_pragma_acceso_linea_fichero_u(ctxt_escritor *h, const qb_wchar *fichero,
                                                   uint32_t valor1, uint32_t valor2) {
  char *estrecho = unicode_a_salida_ANSI_tratando_error(fichero);
  // The two numbers keep their order down to the primitive; being of one type, a swap would
  // compile unnoticed.
  utilgen_escribe_pragma_acceso_linea_fichero(h, estrecho, valor1, valor2);
  quibstr_destruye_opcional(&estrecho);
}

void utilgen_escribe_pragma_message_u(ctxt_escritor *h, const qb_wchar *mensaje) {
  char *estrecho = unicode_a_salida_ANSI_tratando_error(mensaje);
  utilgen_escribe_pragma_message(h, estrecho);
  quibstr_destruye(&estrecho);
}

void utilgen_escribe_error_u(ctxt_escritor *h, const qb_wchar *texto) {
  char *estrecho = unicode_a_salida_ANSI_tratando_error(texto);
  utilgen_escribe_error(h, estrecho);
  quibstr_destruye(&estrecho);
}

}  // extern "C"
