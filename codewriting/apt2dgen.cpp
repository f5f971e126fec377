// Placeholder definitions, replaced by the real implementation.
#include "zundra.h"
#pragma GCC diagnostic ignored "-Wunused-parameter"
extern "C" {
void apt2dgen_escribe_definicion_c(ctxt_escritor *h, const char *nombre_funcion, qb_logico es_static, const ArrPunto2D *array) {}
}
