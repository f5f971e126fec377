// Placeholder definitions, replaced by the real implementation.
#include "fundix.h"
#pragma GCC diagnostic ignored "-Wunused-parameter"
extern "C" {
// Answers the C calls for registration contexts and socket transfer without keeping state: pointer
// results are null, the other results are zero, and arguments are neither read nor written. Calls
// therefore have no required order.
quibsave * quibsave_registra_bin(lc_fichero *fichero) { return {}; }
quibsave * quibsave_registra_texto_editable(lc_fichero *fichero) { return {}; }
// Value-initialisation makes the result zero; *contexto is not cleared, so the caller's pointer
// keeps its value.
qb_logico quibsave_libera(quibsave **contexto) { return {}; }
quibsave * quibsave_fichmem_para_lectura(const fichmem *fm) { return {}; }
qb_logico quibsave_cierra_fichmem_para_lectura(quibsave **contexto) { return {}; }
qb_logico quibsave_cierra_fichmem_para_lectura_al_final(quibsave **contexto) { return {}; }
quibsave * quibsave_fichmem_para_escritura(void) { return {}; }
fichmem * quibsave_cierra_fichmem_para_escritura(quibsave **contexto) { return {}; }
qb_logico quibsave_es_lectura(const quibsave *contexto) { return {}; }
// Independent of quibsave_marca_error, which records nothing: the result is zero before and after
// a mark.
qb_logico quibsave_en_error(const quibsave *contexto) { return {}; }
void quibsave_marca_error(quibsave *contexto, const char *motivo) {}
uint32_t quibsave_num_contextos_vivos(void) { return {}; }
// *valor stays as it was (5 remains 5), so a caller that reads it afterwards must have initialised
// it.
void quibsave_int8(quibsave *c, const char *nombre, int8_t *valor) {}
void quibsave_int16(quibsave *c, const char *nombre, int16_t *valor) {}
void quibsave_int32(quibsave *c, const char *nombre, int32_t *valor) {}
void quibsave_int64(quibsave *c, const char *nombre, int64_t *valor) {}
void quibsave_uint8(quibsave *c, const char *nombre, uint8_t *valor) {}
void quibsave_uint16(quibsave *c, const char *nombre, uint16_t *valor) {}
void quibsave_uint32(quibsave *c, const char *nombre, uint32_t *valor) {}
void quibsave_uint64(quibsave *c, const char *nombre, uint64_t *valor) {}
void quibsave_logico(quibsave *c, const char *nombre, qb_logico *valor) {}
void quibsave_double(quibsave *c, const char *nombre, double *valor) {}
void quibsave_cadena(quibsave *c, const char *nombre, char **valor) {}
void quibsave_cadena_u(quibsave *c, const char *nombre, qb_wchar **valor) {}
// Neither *datos nor *longitud is set: no block is allocated and ownership does not move.
void quibsave_bytes(quibsave *c, const char *nombre, void **datos, uint32_t *longitud) {}
// A loop bounded by *num runs for the count the caller stored there.
void quibsave_secuencia(quibsave *c, const char *nombre, uint32_t *num) {}
void quibsave_fin_secuencia(quibsave *c) {}
void quibsave_array_double(quibsave *c, const char *nombre, double **valores, uint32_t *num) {}
void quibsave_array_int32(quibsave *c, const char *nombre, int32_t **valores, uint32_t *num) {}
qb_logico fichsock_graba_a_socket(const fichmem *fm, uint32_t sock) { return {}; }
// Returns null without touching the socket, so bytes waiting on it stay unread.
fichmem * fichsock_lee_fichmem_de_socket(uint32_t sock) { return {}; }
}
