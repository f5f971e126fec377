// Placeholder definitions, replaced by the real implementation.
#include "qbassert.h"
#pragma GCC diagnostic ignored "-Wunused-parameter"
extern "C" {
int error_interno(const char *expresion, const char *ubicacion, int linea) { return {}; }
qbassert_manejador qbassert_instala_manejador(qbassert_manejador manejador) { return {}; }
uint32_t qbassert_num_errores(void) { return {}; }
}
