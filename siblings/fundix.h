/*
 * fundix.h - record registration over files, memory files and sockets.
 *
 * A registration context (quibsave) moves one record's fields in one
 * direction.  A write callback registers the fields of its record; a read
 * callback allocates a record and registers the fields into it.  The same
 * field functions serve both directions: in a writing context they read
 * *valor, in a reading context they store into *valor (strings and blocks
 * are allocated; see each function).  Fields are read in the order they
 * were written.
 *
 * Encodings (docs/record-formats.md):
 *  - binary: a header (magic "QBSV", format version), typed fields in
 *    little-endian, and a CRC-32 of everything before it; the same bytes
 *    on every platform.  Memory files and sockets carry this encoding.
 *  - editable text: one field a line, "name = value", strings quoted and
 *    escaped, doubles in shortest round-trip form; blank lines and lines
 *    beginning with "#" are ignored.
 *
 * Errors: a context that meets bad input (wrong magic or version, bad
 * checksum, a field of another type or name, a truncated file, a length
 * the input cannot hold, malformed text) reports it through error_interno
 * once, naming the line and the field for editable text, and enters error
 * state: later field calls store zeros / NULL and read nothing more, the
 * closing functions return failure, and a written file is not committed.
 * No length read from input allocates more than the input holds.
 *
 * Sockets carry one memory file as one frame: magic "QBFM", length
 * (32-bit little-endian), CRC-32 of the content, the content.  The largest
 * frame content is FICHSOCK_MAX_LONGITUD bytes (256 MiB).
 */
#ifndef FUNDIX_H
#define FUNDIX_H

#include "qbtipos.h"
#include "quibio.h"

QB_BEGIN_DECLS

typedef struct quibsave quibsave;

#define FICHSOCK_MAX_LONGITUD (256u * 1024u * 1024u)

/* ---- contexts --------------------------------------------------------- */

/* A context over an open file, in the binary encoding; its direction is
 * the file's (lc_es_lectura).  A reading context reads and checks the
 * whole file here. */
QB_API quibsave *quibsave_registra_bin(lc_fichero *fichero);

/* A context over an open file, in the editable-text encoding. */
QB_API quibsave *quibsave_registra_texto_editable(lc_fichero *fichero);

/* Ends a file context: a writing context writes its encoding to the file
 * (or marks the file failed after an error).  Releases the context and
 * sets *contexto to NULL.  1 when the record moved without error. */
QB_API qb_logico quibsave_libera(quibsave **contexto);

/* A reading context over the caller's memory file (which stays the
 * caller's and must outlive the context). */
QB_API quibsave *quibsave_fichmem_para_lectura(const fichmem *fm);

/* Closes a reading context over a memory file; 1 when no error occurred. */
QB_API qb_logico quibsave_cierra_fichmem_para_lectura(quibsave **contexto);

/* The closing at the end: as the plain closing, and also fails (reported)
 * when the memory file holds fields that were not read. */
QB_API qb_logico quibsave_cierra_fichmem_para_lectura_al_final(quibsave **contexto);

/* A writing context into a new, empty memory file. */
QB_API quibsave *quibsave_fichmem_para_escritura(void);

/* Closes a writing context and gives back the memory file holding the
 * record (owned by the caller; fichmem_destruye).  After an error the
 * memory file is still given, holding what was written. */
QB_API fichmem *quibsave_cierra_fichmem_para_escritura(quibsave **contexto);

/* ---- state -------------------------------------------------------------- */

/* 1 for a reading context, 0 for a writing one. */
QB_API qb_logico quibsave_es_lectura(const quibsave *contexto);

/* 1 once the context met an error. */
QB_API qb_logico quibsave_en_error(const quibsave *contexto);

/* Marks the context failed (a callback that cannot complete its record). */
QB_API void quibsave_marca_error(quibsave *contexto, const char *motivo);

/* Contexts alive in the process. */
QB_API uint32_t quibsave_num_contextos_vivos(void);

/* ---- fields --------------------------------------------------------------- */

QB_API void quibsave_int8(quibsave *c, const char *nombre, int8_t *valor);
QB_API void quibsave_int16(quibsave *c, const char *nombre, int16_t *valor);
QB_API void quibsave_int32(quibsave *c, const char *nombre, int32_t *valor);
QB_API void quibsave_int64(quibsave *c, const char *nombre, int64_t *valor);
QB_API void quibsave_uint8(quibsave *c, const char *nombre, uint8_t *valor);
QB_API void quibsave_uint16(quibsave *c, const char *nombre, uint16_t *valor);
QB_API void quibsave_uint32(quibsave *c, const char *nombre, uint32_t *valor);
QB_API void quibsave_uint64(quibsave *c, const char *nombre, uint64_t *valor);
QB_API void quibsave_logico(quibsave *c, const char *nombre, qb_logico *valor);
/* Exact round trip, NaN and infinities included. */
QB_API void quibsave_double(quibsave *c, const char *nombre, double *valor);

/* Narrow string: written from *valor (NULL allowed, read back as NULL);
 * read into a new owned string (quibstr_destruye). */
QB_API void quibsave_cadena(quibsave *c, const char *nombre, char **valor);

/* Wide string: as above, owned wide string (widestr_nousar_destruye). */
QB_API void quibsave_cadena_u(quibsave *c, const char *nombre, qb_wchar **valor);

/* Byte block: written from *datos and *longitud; read into a new block
 * allocated with malloc (release with free) and its length. */
QB_API void quibsave_bytes(quibsave *c, const char *nombre, void **datos, uint32_t *longitud);

/* Counted sequence: quibsave_secuencia writes *num (or reads it into
 * *num), then the caller registers that many elements, then
 * quibsave_fin_secuencia. */
QB_API void quibsave_secuencia(quibsave *c, const char *nombre, uint32_t *num);
QB_API void quibsave_fin_secuencia(quibsave *c);

/* Bulk arrays of numbers in one field: written from *valores and *num;
 * read into a new malloc'ed array (free) and its count. */
QB_API void quibsave_array_double(quibsave *c, const char *nombre, double **valores,
                                  uint32_t *num);
QB_API void quibsave_array_int32(quibsave *c, const char *nombre, int32_t **valores,
                                 uint32_t *num);

/* ---- sockets ------------------------------------------------------------ */

/* Sends the memory file as one frame over the connected stream socket
 * sock (a SOCKET on Windows, a descriptor elsewhere); 1 when all was
 * sent. */
QB_API qb_logico fichsock_graba_a_socket(const fichmem *fm, uint32_t sock);

/* Receives one frame from sock: a new memory file (the caller's), or NULL
 * for a closed, reset or bad stream (wrong magic, bad checksum, a length
 * over FICHSOCK_MAX_LONGITUD, a frame cut short).  Memory grows only as
 * bytes arrive. */
QB_API fichmem *fichsock_lee_fichmem_de_socket(uint32_t sock);

QB_END_DECLS

#endif
