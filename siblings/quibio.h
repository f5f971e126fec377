/*
 * quibio.h - files and memory files.
 *
 * Files (lc_fichero) are opened by a wide name: real UTF-16 names on
 * Windows (_wfopen), UTF-8 names on Linux.  Modes: "rb" and "rt" read an
 * existing file; "w+b" and "w+t" write a file that replaces its target.
 * Text mode reads CR LF as LF and writes LF on every platform, so an
 * editable file is the same on both and a file saved with CR LF reads the
 * same.
 *
 * Atomic replacement: a file opened for writing is written to a temporary
 * beside its target; closing it flushes the temporary and renames it over
 * the target, so a reader sees either the old file or the new one whole.
 * When a write failed, or its writer marked the file as failed
 * (lc_marca_fallo, as a registration context does when it meets an
 * error), closing removes the temporary and the old file stays untouched.
 *
 * The closing at the end (lc_fclose_al_final) is the plain closing plus a
 * check that the work on the file ended where the file ends: for a file
 * read, that everything was consumed (bytes left unread are reported and
 * make the closing fail); for a file written, it is the plain closing.
 *
 * Memory files (fichmem) hold bytes in memory, grow as they are written,
 * and are read back whole.  fichmem_calcula_crc32 is the standard CRC-32
 * (the zlib polynomial, reflected, initial and final complement: check
 * value 0xCBF43926 for "123456789"), with a carry-less multiplication path
 * chosen at run time on x86 processors that have it and a slicing-by-8
 * table fallback.
 *
 * Reports: a file that cannot be opened is reported through error_interno
 * with the caller's location and line, and NULL comes back.  NULL handles
 * are reported and the call does nothing (results 0).
 *
 * Live counts (ficheros_abiertos, fichmem_vivos) let tests prove that
 * nothing was left open or alive.
 */
#ifndef QUIBIO_H
#define QUIBIO_H

#include "qbtipos.h"

QB_BEGIN_DECLS

typedef struct lc_fichero lc_fichero;
typedef struct fichmem fichmem;

/* ---- files ------------------------------------------------------------ */

QB_API lc_fichero *f_lc_fopen_u(const qb_wchar *nombre, const qb_wchar *modo,
                                const char *ubicacion, int linea);

/* Closes the file (committing a write); 1 on success, 0 on any failure. */
QB_API qb_logico lc_fclose(lc_fichero *fichero);

/* The closing at the end (see above); 1 on success. */
QB_API qb_logico lc_fclose_al_final(lc_fichero *fichero);

/* Reads up to num bytes; the number read (less only at the end or on an
 * error). */
QB_API uint32_t lc_fread(lc_fichero *fichero, void *destino, uint32_t num);

/* Writes num bytes; 1 when all were written. */
QB_API qb_logico lc_fwrite(lc_fichero *fichero, const void *origen, uint32_t num);

/* 1 when the file is open for reading, 0 for writing. */
QB_API qb_logico lc_es_lectura(const lc_fichero *fichero);

/* Bytes left to read from the current position (0 for a written file). */
QB_API uint64_t lc_bytes_restantes(lc_fichero *fichero);

/* 1 once a read or write on the file failed, or it was marked failed. */
QB_API qb_logico lc_hay_error(const lc_fichero *fichero);

/* Marks a file being written as failed: its closing keeps the old file. */
QB_API void lc_marca_fallo(lc_fichero *fichero);

/* Files open in the process. */
QB_API uint32_t lc_num_ficheros_abiertos(void);

/* ---- memory files --------------------------------------------------- */

/* A new empty memory file. */
QB_API fichmem *fichmem_crea(void);

/* A new memory file holding a copy of the num bytes at datos. */
QB_API fichmem *fichmem_crea_de_bytes(const void *datos, uint32_t num);

/* Appends num bytes; 1 when done (0 when memory ran out). */
QB_API qb_logico fichmem_escribe(fichmem *fm, const void *datos, uint32_t num);

/* The content (borrowed, valid until the next write) and its length. */
QB_API const uint8_t *fichmem_datos(const fichmem *fm);
QB_API uint32_t fichmem_longitud(const fichmem *fm);

/* Destroys the memory file in *fm; *fm becomes NULL.  Nothing for NULL. */
QB_API void fichmem_destruye(fichmem **fm);

/* 1 when both hold the same bytes (sizes compared first). */
QB_API qb_logico fichmem_sonIguales(const fichmem *a, const fichmem *b);

/* The CRC-32 of the content. */
QB_API uint32_t fichmem_calcula_crc32(const fichmem *fm);

/* Continues a CRC-32 over num more bytes, as zlib's crc32(crc, buf, len):
 * start with 0. */
QB_API uint32_t quibio_crc32(uint32_t crc, const void *datos, uint32_t num);

/* Memory files alive in the process. */
QB_API uint32_t fichmem_num_vivos(void);

QB_END_DECLS

#endif
