/* included by directivas.c */
#define VERBIX_ANGULO 1
