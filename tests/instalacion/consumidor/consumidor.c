/* consumidor.c - a C program built against the installed zundra: it
 * checks the version the headers state (built with -DVERSION_ESPERADA="M.m.p"
 * and -DMAYOR_ESPERADO=M, MENOR_ESPERADO=m, PARCHE_ESPERADO=p), writes an
 * include line and the implement marker through a memory writer and
 * checks the text, and takes a project name from a path (a string
 * released with quibstr_destruye).  Exits 0 when all is right. */
#include <quibstr.h>
#include <stdio.h>
#include <string.h>
#include <zundra.h>

#if ZUNDRA_VERSION_MAJOR != MAYOR_ESPERADO || ZUNDRA_VERSION_MINOR != MENOR_ESPERADO || \
    ZUNDRA_VERSION_PATCH != PARCHE_ESPERADO
#error "zundra_version.h gives another version"
#endif

int main(void) {
  static const char esperado[] = "#include \"planos.h\"\nImplementar!!!!\n";
  int fallos = 0;
  uint32_t longitud = 0;
  const char *texto;
  char *proyecto;
  ctxt_escritor *escritor = ctxt_crea_en_memoria(FALSO);

  if (strcmp(ZUNDRA_VERSION, VERSION_ESPERADA) != 0) {
    fprintf(stderr, "ZUNDRA_VERSION is %s, not %s\n", ZUNDRA_VERSION, VERSION_ESPERADA);
    ++fallos;
  }
  if (escritor == NULL) {
    fputs("no memory writer\n", stderr);
    return 1;
  }
  utilgen_escribe_include(escritor, "planos.h");
  ctxt_escr_string(utilgen_texto_implementar_tarsemo(), escritor);
  texto = ctxt_texto_memoria(escritor, &longitud);
  if (texto == NULL || longitud != sizeof esperado - 1 || memcmp(texto, esperado, longitud) != 0) {
    fprintf(stderr, "written: [%s]\n", texto != NULL ? texto : "(null)");
    ++fallos;
  }
  if (ctxt_cierra(&escritor) != CIERTO) {
    fputs("closing the writer failed\n", stderr);
    ++fallos;
  }
  if (utilgen_es_texto_implementar_tarsemo("Implementar!!!!") != CIERTO) {
    fputs("the marker is not recognised\n", stderr);
    ++fallos;
  }

  proyecto = utilgen_proyecto_de_path("c:\\obras\\planos\\x.c");
  if (proyecto == NULL || strcmp(proyecto, "planos") != 0) {
    fprintf(stderr, "project: [%s]\n", proyecto != NULL ? proyecto : "(null)");
    ++fallos;
  }
  if (proyecto != NULL) {
    quibstr_destruye(&proyecto);
  }
  return fallos == 0 ? 0 : 1;
}
