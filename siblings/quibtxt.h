/*
 * quibtxt.h - text writers.
 *
 * A text writer (ctxt_escritor) writes lines of text to a file or to
 * memory.  It tracks whether the current line is open: a text written
 * with ctxt_escr_string_sin_salto_de_linea opens it, ctxt_escr_string and
 * ctxt_escr_fin_linea end it.  ctxt_escr_fin_linea always ends a line, so
 * after a line that was already ended it writes an empty line.
 *
 * Output is deterministic: lines end in LF, or in CR LF when the writer is
 * created so.  Writers over files buffer their output; a write error is
 * kept, further output is dropped, and ctxt_cierra reports it (returns 0):
 * no failure passes as success.  A memory writer holds everything written
 * until it is closed; ctxt_texto_memoria reads it back.
 *
 * A writer is used by one thread at a time.  A NULL writer or text given
 * to a writing function is reported through error_interno and nothing is
 * written.
 */
#ifndef QUIBTXT_H
#define QUIBTXT_H

#include "qbtipos.h"

QB_BEGIN_DECLS

typedef struct ctxt_escritor ctxt_escritor;

/* The line writer and the inline writer as function values (the shape of
 * ctxt_escr_string and ctxt_escr_string_sin_salto_de_linea). */
typedef void (*ctxt_func_escribe)(const char *texto, ctxt_escritor *escritor);

/* A writer over a new file named nombre (narrow; replaced if it exists).
 * fin_crlf 1 ends lines with CR LF.  NULL, reported, when the file cannot
 * be created. */
QB_API ctxt_escritor *ctxt_crea_en_fichero(const char *nombre, qb_logico fin_crlf);

/* A writer that keeps its output in memory. */
QB_API ctxt_escritor *ctxt_crea_en_memoria(qb_logico fin_crlf);

/* Writes texto and ends the line. */
QB_API void ctxt_escr_string(const char *texto, ctxt_escritor *escritor);

/* Writes texto and leaves the line open. */
QB_API void ctxt_escr_string_sin_salto_de_linea(const char *texto, ctxt_escritor *escritor);

/* Ends the current line (an empty line when none is open). */
QB_API void ctxt_escr_fin_linea(ctxt_escritor *escritor);

/* Everything a memory writer has been given so far, NUL-terminated;
 * borrowed, valid until the next write or the closing.  NULL for a file
 * writer.  *longitud (may be NULL) receives its length in bytes. */
QB_API const char *ctxt_texto_memoria(const ctxt_escritor *escritor, uint32_t *longitud);

/* 1 while no write error has happened. */
QB_API qb_logico ctxt_sin_error(const ctxt_escritor *escritor);

/* Flushes and closes the writer in *escritor and sets it to NULL.  1 when
 * everything written reached its file (or memory), 0 after any error. */
QB_API qb_logico ctxt_cierra(ctxt_escritor **escritor);

QB_END_DECLS

#endif
