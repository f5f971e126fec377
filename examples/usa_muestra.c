/* usa_muestra.c - compiled with the module that the sample generator
 * wrote; checks that what the module holds is what muestra.txt says. */
#include <stdio.h>
#include <string.h>

#include "figuras.h"

#ifndef COMPILACION_EN_PLANOS
#error "the module's compile macro is missing"
#endif

static int fallos = 0;

static void comprueba(int bien, const char *que) {
  if (!bien) {
    printf("FAILED: %s\n", que);
    fallos++;
  }
}

int main(void) {
  /* The message of muestra.txt: a quote, a backslash and a "??=" that is
   * no trigraph (written ?\?= here for the same reason). */
  static const char mensaje[] = "Figuras \"de\" los planos \\ x: cada figura es una lista de "
                                "puntos; ?\?= no es un trigrafo; este texto es largo para que se "
                                "corte en varios literales.";
  static const wchar_t mensaje_u[] = L"Figuras \"de\" los planos \\ x: cada figura es una lista de "
                                     L"puntos; ?\?= no es un trigrafo; este texto es largo para "
                                     L"que se corte en varios literales.";
  ArrPunto2D *puntos = figuras_puntos();
  double x, y;

  comprueba(LIMITE == 250UL, "LIMITE");
  /* The message first, on a line of its own, for the demo to
   * compare with muestra.txt. */
  printf("%s\n", figuras_mensaje);
  comprueba(strcmp(figuras_mensaje, mensaje) == 0, "figuras_mensaje");
  comprueba(sizeof figuras_mensaje_u == sizeof mensaje_u &&
                memcmp(figuras_mensaje_u, mensaje_u, sizeof mensaje_u) == 0,
            "figuras_mensaje_u");
  comprueba(strcmp(figuras_texto, "Primera linea del texto\n"
                                  "Segunda linea, con \"comillas\" y \\ barra") == 0,
            "figuras_texto");
  comprueba(arr_NumElemsPunto2D(puntos) == 3, "number of points");
  arr_GetPunto2D(puntos, 0, &x, &y);
  /* Casts round the constants to double: on 32-bit x86 a constant may
   * otherwise be compared with more precision than a double holds. */
  comprueba(x == 1.5 && y == -2, "point 0");
  arr_GetPunto2D(puntos, 2, &x, &y);
  comprueba(x == (double)123.457 && y == (double)1e-05, "point 2 as %g wrote it");
  arr_DestruyePunto2D(&puntos);
  if (fallos == 0) {
    printf("usa_muestra: the generated module holds what muestra.txt says\n");
  }
  return fallos == 0 ? 0 : 1;
}
