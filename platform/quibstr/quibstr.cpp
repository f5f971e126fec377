// Placeholder definitions, replaced by the real implementation.
#include "quibstr.h"
#pragma GCC diagnostic ignored "-Wunused-parameter"
extern "C" {
char * cad_copia_cadena(const char *texto) { return {}; }
void cad_concatena(char **cadena, const char *texto) {}
char * cad_crea_vacia(uint32_t capacidad) { return {}; }
void cad_concatena_n(char **cadena, const char *texto, uint32_t num) {}
char * cad_subcadena_inicial(const char *texto, uint32_t num) { return {}; }
qb_logico cad_es_subcadena_inicial(const char *texto, const char *inicio) { return {}; }
qb_logico cad_es_subcadena_final(const char *texto, const char *final) { return {}; }
void cad_suprime_subcadena_final(char **cadena, const char *final) {}
qb_logico cad_cadenas_iguales(const char *a, const char *b) { return {}; }
qb_logico cad_cadenas_iguales_may_o_min(const char *a, const char *b) { return {}; }
int cad_cadenas_compara(const char *a, const char *b) { return {}; }
void cad_convertir_a_mayusculas(char *texto) {}
uint32_t cad_longitud_cadena(const char *texto) { return {}; }
char * nousar_formatea(const char *formato, ...) { return {}; }
uint32_t quibstr_lista_de_subcadenas(const char *texto, const char *separador, char ***lista) { return {}; }
void quibstr_destruyeListaCadenas(uint32_t num, char ***lista) {}
void quibstr_destruye(char **cadena) {}
void quibstr_destruye_opcional(char **cadena) {}
uint32_t quibstr_num_cadenas_vivas(void) { return {}; }
qb_wchar * copiaforu_nousar_formatea(const qb_wchar *formato, ...) { return {}; }
qb_wchar * widestr_copia(const qb_wchar *texto) { return {}; }
qb_wchar * widestr_copia_n(const qb_wchar *texto, uint32_t num) { return {}; }
void widestr_concatena_n(qb_wchar **cadena, const qb_wchar *texto, uint32_t num) {}
uint32_t widestr_longitud(const qb_wchar *texto) { return {}; }
qb_logico widestr_nousar_cadenas_iguales(const qb_wchar *a, const qb_wchar *b, const char *ubicacion, int linea) { return {}; }
void widestr_nousar_destruye(qb_wchar **cadena, const char *ubicacion, int linea) {}
void widestr_nousar_destruye_opcional(qb_wchar **cadena, const char *ubicacion, int linea) {}
uint32_t widestr_num_cadenas_vivas(void) { return {}; }
}
