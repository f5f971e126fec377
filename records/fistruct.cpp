// Placeholder definitions, replaced by the real implementation.
#include "zundra.h"
#pragma GCC diagnostic ignored "-Wunused-parameter"
extern "C" {
void * fistruct_nousar_lee(const char *nombre_fichero, qb_logico cerrar_al_final, fistruct_func_lee func_lee) { return {}; }
void * fistruct_nousar_lee_u(const qb_wchar *nombre_fichero, qb_logico cerrar_al_final, fistruct_func_lee func_lee) { return {}; }
void * fistruct_nousar_lee_texto_editable(const char *nombre_fichero, fistruct_func_lee func_lee) { return {}; }
void * fistruct_u_nousar_lee_texto_editable(const qb_wchar *nombre_fichero, fistruct_func_lee func_lee) { return {}; }
void fistruct_nousar_graba(void *estructura, const char *nombre_fichero, fistruct_func_graba func_graba) {}
void fistruct_nousar_graba_u(void *estructura, const qb_wchar *nombre_fichero, fistruct_func_graba func_graba) {}
void fistruct_nousar_graba_texto_editable(void *estructura, const char *nombre_fichero, fistruct_func_graba func_graba) {}
void fistruct_u_nousar_graba_texto_editable(void *estructura, const qb_wchar *nombre_fichero, fistruct_func_graba func_graba) {}
}
