/* sin_ambix.c - a program that links qbassert alone: a report still makes
 * its line, with no contexts, when ambix is not loaded (the test matches
 * the whole output). */
#include "qbassert.h"

int main(void) {
  error_interno("sin ambix", "prueba", 5);
  return 0;
}
