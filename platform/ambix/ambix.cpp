// Placeholder definitions, replaced by the real implementation.
#include "ambix.h"
#pragma GCC diagnostic ignored "-Wunused-parameter"
extern "C" {
// C-callable functions whose bodies do no work: the void ones ignore their arguments, and the rest
// return zero or NULL without reading the index or writing to the destination buffer they are
// given.
void qbassert_dentroDeContexto(const char *texto) {}
void qbassert_fueraDeContexto(const char *texto) {}
void contexto_dentroDeContexto_u(const qb_wchar *texto) {}
void contexto_fueraDeContexto_u(const qb_wchar *texto) {}
uint32_t ambix_num_contextos(void) { return {}; }
char * ambix_texto_contexto(uint32_t indice) { return {}; }
char * ambix_describe_contextos(void) { return {}; }
uint32_t ambix_copia_contextos(char *destino, uint32_t capacidad) { return {}; }
void ambix_marca_error_contexto(void) {}
qb_logico ambix_contexto_en_error(void) { return {}; }
}
