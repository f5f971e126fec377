// Placeholder definitions, replaced by the real implementation.
#include "zundra.h"
#pragma GCC diagnostic ignored "-Wunused-parameter"
extern "C" {
const char * utilgen_indentacion_parametros_funciones(void) { return {}; }
char * utilgen_linea_parametro_selecgen(const char *tipo, const char *nombre, qb_logico solo_nombres) { return {}; }
char * utilgen_cadena_datos_funcion_selecgen( qb_logico escribir_imagenes_existentes, qb_logico escribir_dwg2d_existentes, qb_logico escribir_dwg3d_existentes, qb_logico escribir_zona, qb_logico escribir_brbanco, qb_logico escribir_variables_nombre_texto, qb_logico escribir_graficas_bombas, qb_logico escribir_notas_sobre_imagen, qb_logico escribir_recurso_lista_documentos, qb_logico escribir_codigo_ficheros_pdf, qb_logico solo_nombres) { return {}; }
char * utilgen_cadena_todos_datos_funcion_selecgen( qb_logico escribir_imagenes_existentes, qb_logico escribir_dwg2d_existentes, qb_logico escribir_dwg3d_existentes, qb_logico escribir_selectores_existentes, qb_logico escribir_cache_selectores_auxiliares, qb_logico escribir_zona, qb_logico escribir_brbanco, qb_logico escribir_variables_nombre_variable, qb_logico escribir_variables_nombre_texto, qb_logico escribir_graficas_bombas, qb_logico escribir_notas_sobre_imagen, qb_logico escribir_recurso_lista_documentos, qb_logico escribir_codigo_ficheros_pdf, qb_logico solo_nombres) { return {}; }
}
