/* included by directivas.c */
#define VERBIX_SUB 1
