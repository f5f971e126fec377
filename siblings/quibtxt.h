/*
 * quibtxt.h - text writers.
 *
 * A text writer (ctxt_escritor) writes lines of text to a file or to
 * memory.  It tracks whether the current line is open: a text written
 * with ctxt_escr_string_sin_salto_de_linea opens it (even ""),
 * ctxt_escr_string and ctxt_escr_fin_linea end it.  ctxt_escr_fin_linea
 * always ends a line, so after a line that was already ended it writes an
 * empty line.  Closing a writer does not end an open line: the output is
 * exactly what was written.
 *
 * Output is deterministic: texts are written byte for byte, and lines end
 * in LF, or in CR LF when the writer is created so.  In CR LF mode every
 * line feed, including one inside a text, that does not follow a CR is
 * written as CR LF, so all lines end alike; a CR LF given in a text stays
 * as it is.
 *
 * Writers over files buffer their output in 64 KiB blocks and write
 * them to an exclusive temporary beside the file, made when the writer is
 * created (as quibio.h's writes are: unnamed where the system allows it,
 * else named ".<name>.zq<16 hex digits>.tmp", marked as a live writer's).
 * ctxt_cierra flushes the temporary to disk and renames it over the file,
 * then makes the rename durable (the folder is flushed on Linux): the
 * file is replaced whole when the writer closes, never written in place.
 * A write error (or a failed flush, rename or close) is kept, further
 * output is dropped, the temporary is removed, the file stays as it was,
 * and ctxt_cierra reports it through error_interno ("escritura completa
 * de \"<file name>\"") and returns 0: no failure passes as success.  A
 * writer never closed (its process killed) leaves the file as it was; a
 * named temporary it leaves is removed by the next write in that folder.
 * On Windows the replacement renames with POSIX semantics, which open
 * readers do not block; where the system has only the classic ones
 * (before Windows 10 1709, and wine) a reader that holds the file makes
 * the rename wait, up to 5 s, and quibio's readers in the same process
 * wait for quibio's own replacements only, not for this writer's.  A memory writer holds everything written
 * until it is closed (at most 4 GiB - 2 bytes; running out of memory is a
 * write error too); ctxt_texto_memoria reads it back.
 *
 * A writer is used by one thread at a time.  A NULL writer or text given
 * to any function is reported through error_interno (location "quibtxt")
 * and nothing is written: the line stays as open or ended as it was.
 * Memory that runs out while a writer is made is reported the same way,
 * and NULL comes back.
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
 * nombre is a Windows path, as in quibio.h: "\" separates folders on
 * Linux too ("out\x.h" writes out/x.h), and every name that quibio's
 * lc_fopen refuses is refused here the same way (one that ends in a
 * separator, on Linux one with a drive prefix or whose bytes are not
 * UTF-8, a Windows device name in any component; a target that is a
 * folder or not a regular file), reported as
 * fopen("nombre", "wb") != NULL: and the reason.
 * fin_crlf 1 ends lines with CR LF (any other value: LF).  NULL when the
 * file cannot be created, reported once with the expression naming the
 * file and then ": " and the system's reason, strerror(errno):
 * fopen("out/x.h", "wb") != NULL: No such file or directory */
QB_API ctxt_escritor *ctxt_crea_en_fichero(const char *nombre, qb_logico fin_crlf);

/* A writer that keeps its output in memory; fin_crlf as above. */
QB_API ctxt_escritor *ctxt_crea_en_memoria(qb_logico fin_crlf);

/* Writes texto and ends the line. */
QB_API void ctxt_escr_string(const char *texto, ctxt_escritor *escritor);

/* Writes texto and leaves the line open. */
QB_API void ctxt_escr_string_sin_salto_de_linea(const char *texto, ctxt_escritor *escritor);

/* Ends the current line (an empty line when none is open). */
QB_API void ctxt_escr_fin_linea(ctxt_escritor *escritor);

/* Everything a memory writer has been given so far, NUL-terminated;
 * borrowed, valid until the next write or the closing.  NULL for a file
 * writer (not reported) and for a NULL writer (reported).  *longitud (may
 * be NULL) receives its length in bytes, 0 when NULL is returned. */
QB_API const char *ctxt_texto_memoria(const ctxt_escritor *escritor, uint32_t *longitud);

/* 1 while the current line is open (see above); 0 for NULL (reported). */
QB_API qb_logico ctxt_linea_abierta(const ctxt_escritor *escritor);

/* 1 while no write error has happened; 0 for NULL (reported).  A file
 * writer sees an error only when a block is written, so ctxt_cierra's
 * result is the one that counts. */
QB_API qb_logico ctxt_sin_error(const ctxt_escritor *escritor);

/* Flushes and closes the writer in *escritor and sets it to NULL.  1 when
 * everything written reached its file (or memory), 0 after any error
 * (reported).  NULL, or *escritor NULL, is reported and gives 0. */
QB_API qb_logico ctxt_cierra(ctxt_escritor **escritor);

/* For tests only: the table of system methods through which quibtxt.dll
 * (libquibtxt.so) reaches the system's files, a zundra_sistema::Metodos
 * of the siblings' private system layer (a struct of function
 * pointers, one per system operation, declared with the sources and not
 * installed).  A test that swaps or wraps an entry (and puts it back) makes that
 * operation fail in this library only.  Change it only while no other
 * thread uses quibtxt. */
QB_API void *ctxt_nousar_sistema(void);

QB_END_DECLS

#endif
