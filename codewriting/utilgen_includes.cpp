// Placeholder definitions, replaced by the real implementation.
#include "zundra.h"
#pragma GCC diagnostic ignored "-Wunused-parameter"
extern "C" {
ArrCADENA * utilgen_crea_includes_1(const char *nombre_fichero) { return {}; }
ArrCADENA * utilgen_crea_includes_2(const char *primero, const char *segundo) { return {}; }
void utilgen_anyade_include(ArrCADENA *includes, const char *nombre, const char *extension) {}
void utilgen_escribe_includes(ArrCADENA *includes, const char *nombre_base, ctxt_escritor *h) {}
void utilgen_escribe_includes2(ArrCADENA *includes, const char *nombre_base, const char *extension, ctxt_escritor *h) {}
}
