// Placeholder definitions, replaced by the real implementation.
#include "zundra.h"
#pragma GCC diagnostic ignored "-Wunused-parameter"
extern "C" {
void * fistruct_nousar_lee_fichmem(const fichmem *fm, fistruct_func_lee func_lee) { return {}; }
void * fistruct_nousar_lee_de_socket(uint32_t sock, fistruct_func_lee func_lee) { return {}; }
fichmem * fistruct_nousar_graba_fichmem(void *estructura, fistruct_func_graba func_graba) { return {}; }
void fistruct_nousar_graba_en_socket(void *estructura, uint32_t sock, fistruct_func_graba func_graba) {}
qb_logico fistruct_nousar_son_iguales(void *estructura1, void *estructura2, fistruct_func_graba func_graba) { return {}; }
qb_logico fistruct_nousar_son_iguales_con_extra(void *estructura1, void *estructura2, fistruct_func_graba_con_extra func, void *extra) { return {}; }
uint32_t fistruct_nousar_calcula_crc32(void *estructura, fistruct_func_graba func_graba) { return {}; }
}
