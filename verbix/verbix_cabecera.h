/* included by directivas.c */
#define VERBIX_CABECERA 1
