/*
 * qbassert.h - reports of violated preconditions.
 *
 * error_interno is called by zundra and by every sibling when a check
 * fails.  By default it writes one line to standard error:
 *
 *   error_interno: (include) != NULL [utilgen (ZUNDRA.DLL), line 120] in: Leyendo fichero datos.txt
 *
 * that is "error_interno: ", the expression, " [", the location, ", line ",
 * the line in decimal and "]"; then, only when the calling thread has
 * report contexts open, " in: " and the contexts, outermost first,
 * separated by " > ".  The line is written with one call and flushed; a
 * line longer than 4095 bytes is cut short before its line feed.  The
 * contexts come from ambix_copia_contextos (ambix.h), looked up at each
 * report and only when ambix is already loaded in the process: this
 * library links no other sibling.  Then error_interno returns: the caller
 * goes on as its own contract says.
 *
 * When the environment variable QBASSERT_ABORT is set to 1 at the first
 * report, every report also aborts the process (abort()) once it has been
 * handled, whoever handled it (for debugging).
 *
 * A program may install its own handler instead of the default one; the
 * handler receives the three arguments (a NULL text replaced by "(null)";
 * the texts are only valid during the call).  The handler is
 * process-wide, may be called on any thread, and installing is atomic: a
 * report uses either the old handler or the new one.  It does not receive
 * the report contexts: a handler that keeps the " in: ..." part reads
 * them with ambix_describe_contextos (ambix.h), as the handler shown in
 * docs/informes.md does.
 */
#ifndef QBASSERT_H
#define QBASSERT_H

#include "qbtipos.h"

QB_BEGIN_DECLS

/* Reports that the check expresion failed at linea of the unit named by
 * ubicacion: counts the report and hands it to the installed handler, or
 * writes the default line.  Returns 0.  NULL texts are reported as
 * "(null)". */
QB_API int error_interno(const char *expresion, const char *ubicacion, int linea);

typedef void (*qbassert_manejador)(const char *expresion, const char *ubicacion, int linea);

/* Installs manejador for every later report and returns the previous one
 * (NULL for the default).  NULL restores the default. */
QB_API qbassert_manejador qbassert_instala_manejador(qbassert_manejador manejador);

/* Number of reports made in the process so far, whoever handled them. */
QB_API uint32_t qbassert_num_errores(void);

QB_END_DECLS

#endif
