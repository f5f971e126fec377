// Placeholder definitions, replaced by the real implementation.
#include "zundra.h"
#pragma GCC diagnostic ignored "-Wunused-parameter"
extern "C" {
char * utilgen_cadena_entrecomillada_para_generacion_codigo( const char *cadena_entrecomillada, const char *indentacion, qb_logico indentar_primera_linea) { return {}; }
char * utilgen_cadena_unicode_entrecomillada_para_generacion_codigo( const char *cadena_entrecomillada, const char *indentacion, qb_logico indentar_primera_linea) { return {}; }
char * utilgen_dame_lineas_entrecomilladas_para_generacion_codigo( const char *texto, const char *indentacion, qb_logico indentar_primera_linea, qb_logico es_unicode) { return {}; }
}
