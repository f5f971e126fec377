// Placeholder definitions, replaced by the real implementation.
#include "anchox.h"
#pragma GCC diagnostic ignored "-Wunused-parameter"
extern "C" {
char * unicode_a_salida_ANSI_tratando_error(const qb_wchar *texto) { return {}; }
}
