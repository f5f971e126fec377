// Placeholder definitions, replaced by the real implementation.
#include "quibio.h"
#pragma GCC diagnostic ignored "-Wunused-parameter"
extern "C" {
// The empty braces value-initialise the result, here a null pointer; nombre, modo, ubicacion and
// linea are never read.
lc_fichero * f_lc_fopen_u(const qb_wchar *nombre, const qb_wchar *modo, const char *ubicacion, int linea) { return {}; }
qb_logico lc_fclose(lc_fichero *fichero) { return {}; }
qb_logico lc_fclose_al_final(lc_fichero *fichero) { return {}; }
// Gives 0 and leaves destino untouched, so the buffer keeps whatever the caller had in it.
uint32_t lc_fread(lc_fichero *fichero, void *destino, uint32_t num) { return {}; }
qb_logico lc_fwrite(lc_fichero *fichero, const void *origen, uint32_t num) { return {}; }
qb_logico lc_es_lectura(const lc_fichero *fichero) { return {}; }
uint64_t lc_bytes_restantes(lc_fichero *fichero) { return {}; }
qb_logico lc_hay_error(const lc_fichero *fichero) { return {}; }
// Leaves no mark behind: lc_hay_error gives zero before and after this call.
void lc_marca_fallo(lc_fichero *fichero) {}
uint32_t lc_num_ficheros_abiertos(void) { return {}; }
fichmem * fichmem_crea(void) { return {}; }
fichmem * fichmem_crea_de_bytes(const void *datos, uint32_t num) { return {}; }
qb_logico fichmem_escribe(fichmem *fm, const void *datos, uint32_t num) { return {}; }
const uint8_t * fichmem_datos(const fichmem *fm) { return {}; }
uint32_t fichmem_longitud(const fichmem *fm) { return {}; }
// Does not write through fm, so the caller's pointer keeps its value instead of becoming null.
void fichmem_destruye(fichmem **fm) {}
qb_logico fichmem_sonIguales(const fichmem *a, const fichmem *b) { return {}; }
uint32_t fichmem_calcula_crc32(const fichmem *fm) { return {}; }
// The running crc is dropped: a checksum chained over several blocks is 0 after each one.
uint32_t quibio_crc32(uint32_t crc, const void *datos, uint32_t num) { return {}; }
uint32_t fichmem_num_vivos(void) { return {}; }
}
