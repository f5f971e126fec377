// apt2dgen.cpp - writes into generated C source a constructor function that
// rebuilds a caller's array of 2D points at run time.
//
// The definition is built on the generated code's CONSTRUCTOR macro; its
// body creates an empty array with arr_CreaPunto2D and appends each point
// with arr_AppendPunto2D.  Coordinates are written as "%g" writes them,
// except the values that "%g" cannot give as C: a NaN is written
// "(0.0 / 0.0)", an infinity "(1e300 * 1e300)" or "(-1e300 * 1e300)".
// Those are constant expressions that need no header and that gcc accepts
// under -std=c99 -pedantic without warnings; the product overflows to an
// infinity when it is stored in the double, also where the compiler
// evaluates constants in a wider type.
#include <cmath>

#include "quibstr.h"
#include "quibtxt.h"
#include "tablix.h"
#include "zundra.h"

namespace {

constexpr char kStatic[] = "static ";
constexpr char kInicioCabecera[] = "CONSTRUCTOR(ArrPunto2D *, ";
constexpr char kFinCabecera[] = ", (void))";
constexpr char kAbreLlave[] = "{";
constexpr char kDeclaraArray[] = "    ArrPunto2D *array;";
constexpr char kDeclaraCoordenadas[] = "    double x, y;";
constexpr char kCreaArray[] = "    array = arr_CreaPunto2D(0);";
constexpr char kAsignaCoordenadas[] = "    x = %g; y = %g;";
constexpr char kAnyadePunto[] = "    arr_AppendPunto2D(array, x, y);";
constexpr char kDevuelveArray[] = "    return array;";
constexpr char kCierraLlave[] = "}";

// The assignment line when a coordinate is not finite: each coordinate is
// given as a text.
constexpr char kAsignaCoordenadasTexto[] = "    x = %s; y = %s;";
constexpr char kFormatoCoordenada[] = "%g";
constexpr char kNoNumero[] = "(0.0 / 0.0)";
constexpr char kInfinito[] = "(1e300 * 1e300)";
constexpr char kMenosInfinito[] = "(-1e300 * 1e300)";

// Writes the head "[static ]CONSTRUCTOR(ArrPunto2D *, <nombre>, (void))"
// and leaves its line open.
void apt2dgen_escribe_cabecera(ctxt_escritor *h, const char *nombre_funcion, qb_logico es_static) {
  if (es_static == CIERTO) {
    ctxt_escr_string_sin_salto_de_linea(kStatic, h);
  }
  ctxt_escr_string_sin_salto_de_linea(kInicioCabecera, h);
  ctxt_escr_string_sin_salto_de_linea(nombre_funcion, h);
  ctxt_escr_string_sin_salto_de_linea(kFinCabecera, h);
}

// A new owned C expression for a coordinate: "%g" of a finite value,
// a constant expression otherwise.
char *coordenada_en_c(double valor) {
  if (std::isnan(valor)) {
    return cad_copia_cadena(kNoNumero);
  }
  if (std::isinf(valor)) {
    return cad_copia_cadena(valor > 0 ? kInfinito : kMenosInfinito);
  }
  return nousar_formatea(kFormatoCoordenada, valor);
}

// A new owned assignment line for the point (x, y).
char *asignacion_de(double x, double y) {
  if (std::isfinite(x) && std::isfinite(y)) {
    return nousar_formatea(kAsignaCoordenadas, x, y);
  }
  char *texto_x = coordenada_en_c(x);
  char *texto_y = coordenada_en_c(y);
  char *linea = nousar_formatea(kAsignaCoordenadasTexto, texto_x, texto_y);
  quibstr_destruye(&texto_y);
  quibstr_destruye(&texto_x);
  return linea;
}

}  // namespace

extern "C" {

void apt2dgen_escribe_definicion_c(ctxt_escritor *h, const char *nombre_funcion,
                                   qb_logico es_static, const ArrPunto2D *array) {
  uint32_t num_puntos = arr_NumElemsPunto2D(array);

  apt2dgen_escribe_cabecera(h, nombre_funcion, es_static);
  ctxt_escr_fin_linea(h);

  ctxt_escr_string(kAbreLlave, h);
  ctxt_escr_string(kDeclaraArray, h);
  if (num_puntos > 0) {
    ctxt_escr_string(kDeclaraCoordenadas, h);
  }
  ctxt_escr_fin_linea(h);

  ctxt_escr_string(kCreaArray, h);
  ctxt_escr_fin_linea(h);

  for (uint32_t indice = 0; indice < num_puntos; ++indice) {
    double x = 0;
    double y = 0;
    arr_GetPunto2D(array, indice, &x, &y);
    char *linea = asignacion_de(x, y);
    ctxt_escr_string(linea, h);
    quibstr_destruye(&linea);
    ctxt_escr_string(kAnyadePunto, h);
  }
  ctxt_escr_fin_linea(h);

  ctxt_escr_string(kDevuelveArray, h);
  ctxt_escr_string(kCierraLlave, h);
}

}  // extern "C"
