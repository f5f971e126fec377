// Placeholder definitions, replaced by the real implementation.
#include "zundra.h"
#pragma GCC diagnostic ignored "-Wunused-parameter"
extern "C" {
char * utilgen_proyecto_de_path(const char *ruta) { return {}; }
void utilgen_escribe_macro_dll_de_path_generado(ctxt_escritor *h, const char *ruta) {}
void utilgen_escribe_define_unsigned_long(ctxt_escritor *h, const char *nombre, uint32_t valor) {}
char * utilgen_nombre_macro_compilacion_proyecto(const char *proyecto) { return {}; }
void utilgen_escribe_define_macro_mayusculas(ctxt_escritor *h, const char *nombre) {}
void utilgen_escribe_uso_macro_recurso_mayusculas(ctxt_escritor *h, const char *nombre) {}
char * utilgen_id_fichero_mensajes(const char *ruta) { return {}; }
void utilgen_escribe_msglocal_original(ctxt_escritor *h, uint32_t valor) {}
void utilgen_escribe_msg_original(ctxt_escritor *h, uint32_t valor1, uint32_t valor2) {}
}
