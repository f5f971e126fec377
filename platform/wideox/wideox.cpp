// Placeholder definitions, replaced by the real implementation.
#include "wideox.h"
#pragma GCC diagnostic ignored "-Wunused-parameter"
extern "C" {
qb_wchar * utunicode_ANSI_a_UNICODE(const char *texto) { return {}; }
}
