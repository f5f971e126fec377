/* usa_esquinas.c - the program of the guide (docs/guia.md) that uses the
 * module genesquinas wrote from esquinas.txt: prints the title, the note
 * and the points, and checks that they are what the table says.  Exit
 * status 0 when they are. */
#include <stdio.h>
#include <string.h>

#include "esquinas.h"

int main(void) {
  static const char *const nombres[] = {"suroeste", "sureste", "noreste", "noroeste"};
  static const double xs[] = {0, 12.5, 12.5, 0}, ys[] = {0, 0, 8.25, 8.25};
  ArrPunto2D *puntos = esquinas_puntos(); /* new: released below */
  int fallos = 0;
  size_t i;

  printf("%s\n%s\n", esquinas_titulo, esquinas_nota);
  if (strcmp(esquinas_titulo,
             "Esquinas de la \"planta baja\" del plano c:\\obras\\planos, "
             "en el orden en que se recorren") != 0 ||
      strcmp(esquinas_nota, "Medidas en metros.\nEl origen es la esquina suroeste.") != 0) {
    fallos++;
  }
  if (ESQUINAS_NUM != 4 || arr_NumElemsPunto2D(puntos) != ESQUINAS_NUM ||
      esquinas_nombre(ESQUINAS_NUM) != NULL) {
    fallos++;
  }
  for (i = 0; i < ESQUINAS_NUM && fallos == 0; i++) {
    double x, y;
    arr_GetPunto2D(puntos, (uint32_t)i, &x, &y);
    printf("%-9s %6g %6g\n", esquinas_nombre(i), x * esquinas_escala(), y * esquinas_escala());
    if (strcmp(esquinas_nombre(i), nombres[i]) != 0 || x != xs[i] || y != ys[i]) fallos++;
  }
  arr_DestruyePunto2D(&puntos);
  return fallos == 0 ? 0 : 1;
}
