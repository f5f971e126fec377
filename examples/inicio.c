/* inicio.c - a first generator: writes saludo.c, a C program with a
 * sorted include block, a version pragma and a string literal cut into
 * lines.  Run it in the folder where saludo.c should go.
 *   cc inicio.c $(pkg-config --cflags --libs zundra) -o inicio */
#include "quibstr.h"
#include "zundra.h"

int main(void) {
  ctxt_escritor *h = ctxt_crea_en_fichero("saludo.c", FALSO); /* LF line ends */
  ArrCADENA *inc;
  char *lit;
  if (h == NULL) {
    return 1; /* reported: the file could not be created */
  }
  /* <...> names give #include <...>; plain names give #include "...". */
  inc = utilgen_crea_includes_2("<string.h>", "<stdio.h>");
  utilgen_escribe_includes(inc, "saludo", h); /* sorted: stdio.h, string.h */
  arr_DestruyeCADENA(&inc);
  utilgen_escribe_pragma_version(h, "1.4"); /* for Microsoft's compiler only */

  ctxt_escr_string("static const char saludo[] =", h);
  lit = utilgen_dame_lineas_entrecomilladas_para_generacion_codigo("hola\nmundo", "    ",
                                                                   CIERTO, FALSO);
  ctxt_escr_string_sin_salto_de_linea(lit, h); /*     "hola\n"  then     "mundo" */
  ctxt_escr_string(";", h);
  quibstr_destruye(&lit);

  ctxt_escr_string("int main(void) { return puts(saludo) < 0 || strlen(saludo) != 10; }", h);
  return ctxt_cierra(&h) == CIERTO ? 0 : 1; /* 0 if anything failed to reach the file */
}
