// utilgen_literales.cpp - utilgen's quoted string literals for generated C source.
//
// The splitter cuts a quoted text into adjacent literals of at most 80
// characters of text, one per output line, so that generated source keeps
// short lines while the compiler still joins the literals into one string.
// The lines function gives one literal per line of a text.  The quoting
// itself (quotes and escapes) is the verbix primitives' work.
#include "asercion.h"
#include "quibstr.h"
#include "ubicaciones.h"
#include "verbix.h"
#include "zundra.h"

namespace {

constexpr const char *kUbicacion = zundra::kUbicacionUtilgen;

// The most characters of the caller's text that one literal of the
// splitter holds.
constexpr uint32_t kLimiteTrozo = 80;

// Separates consecutive literals in every result, and the lines of the
// lines function's text.
constexpr char kUnion[] = "\n";

// Put right before each literal by the wide splitter.
constexpr char kPrefijoAncho[] = "L";

// Cuts cadena_entrecomillada into literals of the narrow primitive, each
// line after the first led by indentacion (the first too when
// indentar_primera_linea is 1), each literal led by "L" when es_unicode is
// 1.  One pass: the interior is copied once, and each piece is handed to
// the primitive in place by ending the copy right behind it for the call.
// A NULL input is taken as the empty text (it reports as one).
char *divide_cadena_entrecomillada(const char *cadena_entrecomillada, const char *indentacion,
                                   qb_logico indentar_primera_linea, qb_logico es_unicode) {
  if (cadena_entrecomillada == nullptr) {
    cadena_entrecomillada = "";
  }
  uint32_t longitud = cad_longitud_cadena(cadena_entrecomillada);
  ZUNDRA_ASSERT_TEXTO(cadena_entrecomillada[0] == '"', "cadena_entrecomillada[0] == '\\\"'");
  // An empty input has no last character: it does not end with a quote.
  ZUNDRA_ASSERT_TEXTO(longitud > 0 && cadena_entrecomillada[longitud - 1] == '"',
                      "cadena_entrecomillada[longitud - 1] == '\\\"'");

  if (longitud <= kLimiteTrozo + 2) {
    char *resultado = cad_copia_cadena("");
    if (indentar_primera_linea == CIERTO) {
      cad_concatena(&resultado, indentacion);
    }
    if (es_unicode == CIERTO) {
      cad_concatena(&resultado, kPrefijoAncho);
    }
    cad_concatena(&resultado, cadena_entrecomillada);
    return resultado;
  }

  // The copy runs from the second character; ending it one place earlier
  // drops the last character.  Only quibstr_destruye sees it afterwards.
  char *interior = cad_copia_cadena(cadena_entrecomillada + 1);
  longitud -= 2;  // from here on, the interior's length
  interior[longitud] = '\0';

  char *resultado = cad_copia_cadena("");
  uint32_t i = 0;
  for (;;) {
    uint32_t trozo = i + kLimiteTrozo <= longitud ? kLimiteTrozo : longitud - i;
    char guardado = interior[i + trozo];
    interior[i + trozo] = '\0';
    char *literal = utilagco_dame_cadena_entrecomillada(interior + i);
    interior[i + trozo] = guardado;

    if (i > 0 || indentar_primera_linea == CIERTO) {
      cad_concatena(&resultado, indentacion);
    }
    if (es_unicode == CIERTO) {
      cad_concatena(&resultado, kPrefijoAncho);
    }
    cad_concatena(&resultado, literal);
    quibstr_destruye(&literal);

    i += trozo;
    if (i >= longitud) {
      break;
    }
    cad_concatena(&resultado, kUnion);
  }
  ZUNDRA_ASSERT(i == longitud);

  quibstr_destruye(&interior);
  return resultado;
}

// The literal of texto from the wide primitive when es_unicode is 1, else
// from the narrow one.
char *literal_de(const char *texto, qb_logico es_unicode) {
  return es_unicode == CIERTO ? utilagco_dame_cadena_u_entrecomillada(texto)
                              : utilagco_dame_cadena_entrecomillada(texto);
}

}  // namespace

extern "C" {

char *utilgen_cadena_entrecomillada_para_generacion_codigo(const char *cadena_entrecomillada,
                                                           const char *indentacion,
                                                           qb_logico indentar_primera_linea) {
  return divide_cadena_entrecomillada(cadena_entrecomillada, indentacion, indentar_primera_linea,
                                      FALSO);
}

char *utilgen_cadena_unicode_entrecomillada_para_generacion_codigo(
    const char *cadena_entrecomillada, const char *indentacion, qb_logico indentar_primera_linea) {
  return divide_cadena_entrecomillada(cadena_entrecomillada, indentacion, indentar_primera_linea,
                                      CIERTO);
}

char *utilgen_dame_lineas_entrecomilladas_para_generacion_codigo(const char *texto,
                                                                 const char *indentacion,
                                                                 qb_logico indentar_primera_linea,
                                                                 qb_logico es_unicode) {
  char **lineas = nullptr;
  uint32_t num_subcadenas = quibstr_lista_de_subcadenas(texto, kUnion, &lineas);
  ZUNDRA_ASSERT(num_subcadenas > 0);

  char *resultado = nullptr;
  if (num_subcadenas == 1) {
    // One line: the bare literal, never indented.
    resultado = literal_de(texto, es_unicode);
  } else {
    for (uint32_t k = 0; k < num_subcadenas; ++k) {
      char *linea = cad_copia_cadena(lineas[k]);
      if (k + 1 < num_subcadenas) {
        cad_concatena(&linea, kUnion);
      }
      char *literal = literal_de(linea, es_unicode);
      if (k == 0) {
        if (indentar_primera_linea == CIERTO) {
          resultado = cad_copia_cadena(indentacion);
          cad_concatena(&resultado, literal);
        } else {
          resultado = cad_copia_cadena(literal);
        }
      } else {
        cad_concatena(&resultado, kUnion);
        cad_concatena(&resultado, indentacion);
        cad_concatena(&resultado, literal);
      }
      quibstr_destruye(&literal);
      quibstr_destruye(&linea);
    }
  }

  quibstr_destruyeListaCadenas(num_subcadenas, &lineas);
  return resultado;
}

}  // extern "C"
