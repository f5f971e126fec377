/*
 * qbassert.h - reports of violated preconditions.
 *
 * error_interno is called by zundra and by every sibling when a check
 * fails.  By default it writes one line to standard error:
 *
 *   error_interno: (include) != NULL [utilgen (ZUNDRA.DLL), line 120] in: Leyendo fichero datos.txt
 *
 * (the part from " in: " lists the open report contexts of the calling
 * thread, outermost first, separated by " > "), and then returns: the
 * caller goes on as its own contract says.  When the environment variable
 * QBASSERT_ABORT is set to 1 at the first report, every report also
 * aborts the process after writing its line (for debugging).
 *
 * A program may install its own handler instead; the handler receives the
 * three arguments as given (the texts are only valid during the call).
 * The handler is process-wide; installing is atomic.
 */
#ifndef QBASSERT_H
#define QBASSERT_H

#include "qbtipos.h"

QB_BEGIN_DECLS

/* Reports that the check expresion failed at linea of the unit named by
 * ubicacion.  Returns 0.  NULL texts are reported as "(null)". */
QB_API int error_interno(const char *expresion, const char *ubicacion, int linea);

typedef void (*qbassert_manejador)(const char *expresion, const char *ubicacion, int linea);

/* Installs manejador for every later report and returns the previous one
 * (NULL for the default).  NULL restores the default. */
QB_API qbassert_manejador qbassert_instala_manejador(qbassert_manejador manejador);

/* Number of reports made in the process so far, whoever handled them. */
QB_API uint32_t qbassert_num_errores(void);

QB_END_DECLS

#endif
