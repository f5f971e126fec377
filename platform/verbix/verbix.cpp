// Placeholder definitions, replaced by the real implementation.
#include "verbix.h"
#pragma GCC diagnostic ignored "-Wunused-parameter"
extern "C" {
// Neither the writer nor the callback is touched: this body and those of the other void functions
// below are empty, so a call writes nothing and calls no callback, whatever its arguments.
void utilagco_escribe_separacion_funciones(ctxt_escritor *h, ctxt_func_escribe linea) {}
void utilagco_escribe_include(ctxt_escritor *h, const char *nombre_fichero, ctxt_func_escribe linea) {}
void utilagco_escribe_include_con_ext(ctxt_escritor *h, const char *nombre, const char *extension, ctxt_func_escribe linea) {}
void utilagco_escribe_pragma_version(ctxt_escritor *h, const char *version, ctxt_func_escribe linea, ctxt_func_escribe en_linea) {}
void utilagco_escribe_pragma_acceso_fichero(ctxt_escritor *h, const char *fichero, uint32_t valor, const char *unidad_red, ctxt_func_escribe linea) {}
void utilagco_escribe_pragma_acceso_linea_fichero(ctxt_escritor *h, const char *fichero, uint32_t valor1, uint32_t valor2, const char *unidad_red, ctxt_func_escribe linea) {}
void utilagco_escribe_pragma_message(ctxt_escritor *h, const char *mensaje, ctxt_func_escribe linea) {}
void utilagco_escribe_error(ctxt_escritor *h, const char *texto, ctxt_func_escribe linea) {}
void utilagco_escribe_macro_dll(ctxt_escritor *h, const char *proyecto, ctxt_func_escribe en_linea) {}
void utilagco_escribe_define_unsigned_long(ctxt_escritor *h, const char *nombre, uint32_t valor, ctxt_func_escribe linea, ctxt_func_escribe en_linea) {}
void utilagco_escribe_define_macro_mayusculas(ctxt_escritor *h, const char *nombre, ctxt_func_escribe linea, ctxt_func_escribe en_linea) {}
void utilagco_escribe_uso_macro_recurso_mayusculas(ctxt_escritor *h, const char *nombre, ctxt_func_escribe linea) {}
void utilagco_escribe_msglocal_original(ctxt_escritor *h, uint32_t valor, ctxt_func_escribe en_linea) {}
void utilagco_escribe_msg_original(ctxt_escritor *h, uint32_t valor1, uint32_t valor2, ctxt_func_escribe en_linea) {}
// The empty braces value-initialise the returned pointer, so the caller gets NULL and not an empty
// string: "Foo" and "Bar" give NULL here, where the definition in literales.cpp gives "foo_bar".
char * utilagco_nombre_compuesto_en_minusculas(const char *primera, const char *segunda) { return {}; }
// Gives NULL without allocating, so the caller has no string to release; literal_estrecho in
// literales.cpp gives NULL too when its result string cannot be created.
char * utilagco_dame_cadena_entrecomillada(const char *texto) { return {}; }
// texto is not read, so a null one is not reported here, as literal_ancho does before converting.
char * utilagco_dame_cadena_u_entrecomillada(const char *texto) { return {}; }
}
