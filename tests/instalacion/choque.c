/* choque.c - a program that crashes inside a report handler called by the
 * installed libraries (quibstr reports a NULL argument through qbassert),
 * so that a debugger's backtrace runs through a stripped library. */
#include <stddef.h>

#include "qbassert.h"
#include "quibstr.h"

static void choca(const char *expresion, const char *ubicacion, int linea) {
  (void)expresion;
  (void)ubicacion;
  (void)linea;
  *(volatile int *)NULL = 1;
}

int main(void) {
  qbassert_instala_manejador(choca);
  quibstr_destruye(NULL);
  return 0;
}
