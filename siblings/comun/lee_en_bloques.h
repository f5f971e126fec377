// lee_en_bloques.h - the mark of a function that reads a NUL-terminated
// text a block at a time and so may read bytes past its NUL.
//
// Such a function reads a block whole only where it stays within the page
// of a byte of the text, so no read can fault, and it never uses the bytes
// past the NUL.  Those bytes may belong to another block of the heap,
// released or being written by another thread: the address and thread
// sanitizers are told not to check the function's reads, which would
// otherwise report them.  Its callers are checked as usual.  Header only.
#ifndef ZUNDRA_LEE_EN_BLOQUES_H
#define ZUNDRA_LEE_EN_BLOQUES_H

#if defined(__clang__) || defined(__GNUC__)
#define ZUNDRA_LEE_EN_BLOQUES __attribute__((no_sanitize_address, no_sanitize_thread))
#else
#define ZUNDRA_LEE_EN_BLOQUES
#endif

#endif
