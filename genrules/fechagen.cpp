// Placeholder definitions, replaced by the real implementation.
#include "zundra.h"
#pragma GCC diagnostic ignored "-Wunused-parameter"
extern "C" {
int32_t fechagen_fecha_de_fichero_generado(int32_t fecha, uint16_t num) { return {}; }
int32_t fechagen_fecha_de_fichero_traducido(int32_t fecha_generado_a_traducir, int32_t fecha_fichero_traducciones) { return {}; }
}
