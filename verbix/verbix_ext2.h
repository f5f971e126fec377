/* included by directivas.c */
#define VERBIX_EXT2 1
