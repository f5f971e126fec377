/* esquinas_propio.c - the module's hand-written part (genesquinas writes it once). */
#include "esquinas.h"

/*
Implementar!!!!
The plan's scale, in metres per unit of the points.
*/
double esquinas_escala(void) { return 1.0; }
