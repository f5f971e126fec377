// utilgen_selecgen.cpp - utilgen's parameter lists for generated selector functions.
//
// A parameter line is the 28-blank indentation, a body ("<type> <name>",
// or the name alone when only names are asked for) and an end: ", \n"
// when another line of the same list follows, nothing otherwise.  The
// thirteen possible parameters are written in one fixed line order, which
// is not the order of the flag arguments.  A flag counts as set only when
// it equals 1.  Every result is a new string the caller releases with
// quibstr_destruye; every formatted temporary is released here.
#include <array>

#include "asercion.h"
#include "quibstr.h"
#include "ubicaciones.h"
#include "zundra.h"

namespace {

constexpr const char *kUbicacion = zundra::kUbicacionUtilgen;

// The indentation of every parameter line: exactly 28 blanks.
constexpr char kIndentacion[] = "                            ";
static_assert(sizeof kIndentacion == 28 + 1);

constexpr char kFinConSiguiente[] = ", \n";
constexpr char kFinUltima[] = "";

struct Parametro {
  const char *nombre;
  const char *tipo;
};

constexpr int kNumParametros = 13;

// The thirteen parameters in line order.
constexpr Parametro kParametros[kNumParametros] = {
    {"imagenes_existentes", "const recgened(Imagen_t) *"},
    {"dwg2d_existentes", "const recgened(FicheroMemoria_t) *"},
    {"dwg3d_existentes", "const recgened(FicheroMemoria_t) *"},
    {"selectores_existentes", "const recgened(selector_t) *"},
    {"cache_selectores_auxiliares", "recgened(selector_t) *"},
    {"variables_nombre_variable", "const struct variables_t *"},
    {"variables_nombre_texto", "const struct variables_t *"},
    {"brbanco", "const struct brbanco_t *"},
    {"zona", "unsigned long"},
    {"graficas_bombas", "const recgened(gcgrupo_t) *"},
    {"notas_sobre_imagen", "const recgened(bpimgnot_t) *"},
    {"recurso_lista_documentos", "const strgened(arrclave(document_t)) *"},
    {"codigo_ficheros_pdf", "const struct acadorde_t *"},
};

// The flags of the thirteen parameters, in line order.
using Marcas = std::array<qb_logico, kNumParametros>;

constexpr char kAlgunaMarca[] =
    "escribir_imagenes_existentes == CIERTO || escribir_dwg2d_existentes == CIERTO || "
    "escribir_dwg3d_existentes == CIERTO || escribir_selectores_existentes == CIERTO || "
    "escribir_cache_selectores_auxiliares == CIERTO || escribir_zona == CIERTO || "
    "escribir_brbanco == CIERTO || escribir_variables_nombre_variable == CIERTO || "
    "escribir_variables_nombre_texto == CIERTO || escribir_graficas_bombas == CIERTO || "
    "escribir_notas_sobre_imagen == CIERTO || escribir_recurso_lista_documentos == CIERTO || "
    "escribir_codigo_ficheros_pdf == CIERTO";

// Appends one parameter line, ended by fin, to the string in *resultado.
// Only names: tipo is not read.  A null text owed to the line is reported
// and written as the empty text: it never reaches the formatter.
void anyade_linea(char **resultado, const char *tipo, const char *nombre, qb_logico solo_nombres,
                  const char *fin) {
  if (!ZUNDRA_ASSERT_NO_NULO(nombre)) {
    nombre = "";
  }
  char *cuerpo = nullptr;
  if (solo_nombres != CIERTO) {
    if (!ZUNDRA_ASSERT_NO_NULO(tipo)) {
      tipo = "";
    }
    cuerpo = nousar_formatea("%s %s", tipo, nombre);
  }
  char *linea = nousar_formatea("%s%s%s", kIndentacion, cuerpo != nullptr ? cuerpo : nombre, fin);
  cad_concatena(resultado, linea);
  quibstr_destruye(&linea);
  if (cuerpo != nullptr) {
    quibstr_destruye(&cuerpo);
  }
}

// The parameter list of the parameters whose flag is 1.
char *construye_lista(const Marcas &marcas, qb_logico solo_nombres) {
  int ultima = -1;
  for (int i = 0; i < kNumParametros; ++i) {
    if (marcas[i] == CIERTO) {
      ultima = i;
    }
  }
  // With no flag set the result is a new empty string.
  ZUNDRA_ASSERT_TEXTO(ultima >= 0, kAlgunaMarca);

  char *resultado = cad_copia_cadena("");
  for (int i = 0; i < kNumParametros; ++i) {
    if (marcas[i] == CIERTO) {
      anyade_linea(&resultado, kParametros[i].tipo, kParametros[i].nombre, solo_nombres,
                   i < ultima ? kFinConSiguiente : kFinUltima);
    }
  }
  return resultado;
}

}  // namespace

extern "C" {

const char *utilgen_indentacion_parametros_funciones(void) {
  return kIndentacion;
}

char *utilgen_linea_parametro_selecgen(const char *tipo, const char *nombre,
                                       qb_logico solo_nombres) {
  char *resultado = cad_copia_cadena("");
  anyade_linea(&resultado, tipo, nombre, solo_nombres, kFinUltima);
  return resultado;
}

char *utilgen_cadena_datos_funcion_selecgen(
    qb_logico escribir_imagenes_existentes, qb_logico escribir_dwg2d_existentes,
    qb_logico escribir_dwg3d_existentes, qb_logico escribir_zona, qb_logico escribir_brbanco,
    qb_logico escribir_variables_nombre_texto, qb_logico escribir_graficas_bombas,
    qb_logico escribir_notas_sobre_imagen, qb_logico escribir_recurso_lista_documentos,
    qb_logico escribir_codigo_ficheros_pdf, qb_logico solo_nombres) {
  // Selectors, their cache and the variables by variable name are always
  // there; the zone only goes with brbanco.
  const Marcas marcas = {
      escribir_imagenes_existentes,
      escribir_dwg2d_existentes,
      escribir_dwg3d_existentes,
      CIERTO,
      CIERTO,
      CIERTO,
      escribir_variables_nombre_texto,
      escribir_brbanco,
      escribir_brbanco == CIERTO ? escribir_zona : FALSO,
      escribir_graficas_bombas,
      escribir_notas_sobre_imagen,
      escribir_recurso_lista_documentos,
      escribir_codigo_ficheros_pdf,
  };
  return construye_lista(marcas, solo_nombres);
}

char *utilgen_cadena_todos_datos_funcion_selecgen(
    qb_logico escribir_imagenes_existentes, qb_logico escribir_dwg2d_existentes,
    qb_logico escribir_dwg3d_existentes, qb_logico escribir_selectores_existentes,
    qb_logico escribir_cache_selectores_auxiliares, qb_logico escribir_zona,
    qb_logico escribir_brbanco, qb_logico escribir_variables_nombre_variable,
    qb_logico escribir_variables_nombre_texto, qb_logico escribir_graficas_bombas,
    qb_logico escribir_notas_sobre_imagen, qb_logico escribir_recurso_lista_documentos,
    qb_logico escribir_codigo_ficheros_pdf, qb_logico solo_nombres) {
  // The arguments in line order: the two variables parameters come before
  // brbanco, and zona after it.
  const Marcas marcas = {
      escribir_imagenes_existentes,
      escribir_dwg2d_existentes,
      escribir_dwg3d_existentes,
      escribir_selectores_existentes,
      escribir_cache_selectores_auxiliares,
      escribir_variables_nombre_variable,
      escribir_variables_nombre_texto,
      escribir_brbanco,
      escribir_zona,
      escribir_graficas_bombas,
      escribir_notas_sobre_imagen,
      escribir_recurso_lista_documentos,
      escribir_codigo_ficheros_pdf,
  };
  return construye_lista(marcas, solo_nombres);
}

}  // extern "C"
