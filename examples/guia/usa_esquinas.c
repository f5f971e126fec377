/* usa_esquinas.c - the program of the guide (docs/guia.md) that uses the
 * module genesquinas wrote from esquinas.txt: prints the title, the note
 * and the points, and checks that they and the warning's characters are
 * what the table says.  Exit status 0 when they are. */
#include <stdio.h>
#include <string.h>

#include "esquinas.h"

/* The characters of a wide text, in code points: wchar_t holds UTF-16 on
 * Windows (a character beyond U+FFFF takes a surrogate pair) and UTF-32
 * elsewhere.  Gives how many there are, at most max stored. */
static size_t puntos_de(const wchar_t *w, unsigned long *puntos, size_t max) {
  size_t n = 0;
  for (; *w != 0; w++, n++) {
    unsigned long c = (unsigned long)*w;
    if (sizeof(wchar_t) == 2 && c >= 0xD800 && c <= 0xDBFF && w[1] != 0) {
      c = 0x10000 + ((c - 0xD800) << 10) + ((unsigned long)w[1] - 0xDC00);
      w++;
    }
    if (n < max) puntos[n] = c;
  }
  return n;
}

int main(void) {
  static const char *const nombres[] = {"suroeste", "sureste", "noreste", "noroeste"};
  static const double xs[] = {0, 12.5, 12.5, 0}, ys[] = {0, 0, 8.25, 8.25};
  /* "Deténgase — obra en curso 🚧", as the table has it in UTF-8. */
  static const unsigned long aviso[] = {'D', 'e',    't', 0xE9, 'n', 'g', 'a', 's', 'e',
                                        ' ', 0x2014, ' ', 'o',  'b', 'r', 'a', ' ', 'e',
                                        'n', ' ',    'c', 'u',  'r', 's', 'o', ' ', 0x1F6A7};
  unsigned long leidos[sizeof aviso / sizeof aviso[0]];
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
  if (puntos_de(esquinas_aviso, leidos, sizeof aviso / sizeof aviso[0]) !=
          sizeof aviso / sizeof aviso[0] ||
      memcmp(leidos, aviso, sizeof aviso) != 0) {
    printf("the warning holds other characters\n");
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
