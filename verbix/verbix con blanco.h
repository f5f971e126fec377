/* included by directivas.c */
#define VERBIX_BLANCO 1
