/*
 * fundix2.h - the network unit name.
 *
 * The network unit is the share or drive under which generated files are
 * reached across the network; generated access pragmas name it.  Its name
 * is read once, on first use, from the environment variable
 * FUNDIX2_UNIDAD_RED; when that is unset or empty the default "local" is
 * used.  The value is taken as it stands (narrow text, not trimmed).
 * The text lives for the process; every call gives the same pointer.
 * When memory runs out on first use, that is reported (location
 * "fundix2") and the call gives ""; the next call tries again.
 */
#ifndef FUNDIX2_H
#define FUNDIX2_H

#include "qbtipos.h"

QB_BEGIN_DECLS

/* The name of network unit numero (only 0 is defined; any other number
 * is reported, location "fundix2", and gives the same name).  Borrowed:
 * never release it. */
QB_API const char *subred_nombre_unidad(int32_t numero);

QB_END_DECLS

#endif
