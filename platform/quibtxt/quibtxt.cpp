// Placeholder definitions, replaced by the real implementation.
#include "quibtxt.h"
#pragma GCC diagnostic ignored "-Wunused-parameter"
extern "C" {
ctxt_escritor * ctxt_crea_en_fichero(const char *nombre, qb_logico fin_crlf) { return {}; }
ctxt_escritor * ctxt_crea_en_memoria(qb_logico fin_crlf) { return {}; }
void ctxt_escr_string(const char *texto, ctxt_escritor *escritor) {}
void ctxt_escr_string_sin_salto_de_linea(const char *texto, ctxt_escritor *escritor) {}
void ctxt_escr_fin_linea(ctxt_escritor *escritor) {}
const char * ctxt_texto_memoria(const ctxt_escritor *escritor, uint32_t *longitud) { return {}; }
qb_logico ctxt_sin_error(const ctxt_escritor *escritor) { return {}; }
qb_logico ctxt_cierra(ctxt_escritor **escritor) { return {}; }
}
