// Placeholder definitions, replaced by the real implementation.
#include "zundra.h"
#pragma GCC diagnostic ignored "-Wunused-parameter"
extern "C" {
qb_logico exttradu_es_ext_fichs_textos_sin_pto_traduccion(const char *ext) { return {}; }
qb_logico exttradu_es_ext_fichero_de_textos_porextge(const char *ext) { return {}; }
qb_logico exttradu_es_ext_fichero_de_textos_con_traducci_porextge(const char *ext) { return {}; }
qb_logico exttradu_es_ext_fichero_de_textos_trgenera(const char *ext, qb_logico *es_generacion_servidor) { return {}; }
qb_logico exttradu_es_ext_fichero_de_textos_con_traducci_trgenera(const char *ext) { return {}; }
}
