/* included by directivas.c */
#define VERBIX_EXT 1
