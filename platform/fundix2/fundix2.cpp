// Placeholder definitions, replaced by the real implementation.
#include "fundix2.h"
#pragma GCC diagnostic ignored "-Wunused-parameter"
extern "C" {
const char * subred_nombre_unidad(int32_t numero) { return {}; }
}
