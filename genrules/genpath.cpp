// Placeholder definitions, replaced by the real implementation.
#include "zundra.h"
#pragma GCC diagnostic ignored "-Wunused-parameter"
extern "C" {
char * genpath_proyecto_fichero_generado(const char *nombre_fichero) { return {}; }
}
