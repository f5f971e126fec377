/*
 * fundix.h - record registration over files, memory files and sockets.
 *
 * A registration context (quibsave) moves one record's fields in one
 * direction.  A write callback registers the fields of its record; a read
 * callback allocates a record and registers the fields into it.  The same
 * field functions serve both directions: in a writing context they read
 * *valor, in a reading context they store into *valor (strings and blocks
 * are allocated; see each function).  Fields are read in the order they
 * were written, under the names they were written with.  A field name is
 * 1 to 255 bytes of ASCII letters, digits, '_', '.' and '-'.
 *
 * Encodings (byte layout and grammar in docs/formatos.md, installed in
 * share/doc/zundra/docs):
 *  - binary: a 16-byte header (magic "QBSV"; format version 1 and two
 *    reserved zero bytes as 16-bit values; the length of the fields and a
 *    CRC-32 (quibio_crc32) of the header's first 12 bytes and the fields,
 *    as 32-bit values), then the fields; all little-endian, the same bytes
 *    on every platform.  A field is its kind (one byte), its name (a
 *    length byte and the bytes) and its value.  The checksum sits in the
 *    header because a CRC-32 appended to what it covers would give every
 *    record the same CRC-32 as a whole.  Memory files and sockets carry
 *    this encoding.
 *  - editable text: one field a line, "name = value", indented two blanks
 *    a sequence level; integers in decimal, booleans as cierto / falso (any
 *    other value as its number), doubles in shortest round-trip form (nan,
 *    -nan, inf, -inf; other NaNs as nan(0x<16 hex digits of the bits>)),
 *    strings quoted and escaped ("..." for narrow text, its bytes; u"..."
 *    for wide text, in UTF-8), a NULL string as nulo, byte blocks as
 *    x"<hex>", arrays as [a, b, c], sequences as "N {" ... "}".  The writer
 *    escapes every control character, so a string stays on its line in
 *    any editor: C0 and DEL always; in wide strings C1 (U+0080..U+009F),
 *    U+2028 and U+2029 as \uHHHH; in narrow strings the UTF-8 forms of
 *    those as \xHH bytes (the rule is on bytes, the same on both targets).
 *    The reader also takes blank lines, lines beginning with "#", blanks
 *    around names, values and "}", CR before LF, a UTF-8 byte-order mark,
 *    leading zeros, "-0" for any integer kind, hexadecimal digits of
 *    either case, inf / infinity / nan in any letter case, and the raw
 *    bytes older releases wrote.  docs/formatos.md is the full grammar.
 *
 * Errors: a context that meets bad input (wrong magic, version or reserved
 * bytes, bad checksum, a field of another kind or name, a truncated
 * record, a length the input cannot hold, malformed text) reports it
 * through error_interno with the location "fundix" once, with the reason,
 * naming the field and the byte offset (binary; counted from the record's
 * first byte, the "Q" of its magic) or line (editable text; a sequence
 * count that does not fit is reported at the count's own byte or line),
 * and enters error state: later field calls store zeros / NULL and read
 * nothing more, the closing functions return failure, and a written file
 * is not committed (lc_marca_fallo).  A misuse (NULL context, name or
 * value pointer) is reported every time; with a context it also puts the
 * context in error state.
 *
 * Nothing is written that the same calls could not read back.  A writing
 * context also fails, reported once, on what its reader would refuse: an
 * invalid name, NULL pointers, a sequence whose count does not fit the
 * fields registered directly in it (fewer fields than the count, so that
 * an element registered none; any field when the count is 0), a sequence
 * left open at the closing, a quibsave_fin_secuencia with none open.  A
 * writer cannot see where one element ends and the next begins: more
 * elements than the count, with at least one field per counted element,
 * pass the writer and are reported by the reader.  After an error a file
 * keeps its old content byte for byte (no temporary is left), and a
 * memory file being written is given back as a failed memory file
 * (quibio.h): never NULL, refused by every reader with one report, equal
 * to none, and not sent by fichsock_graba_a_socket.
 *
 * Memory taken while reading stays within a fixed multiple of the input
 * held: a string, block or array is checked against the bytes left before
 * anything is allocated; a sequence count may be at most the bytes
 * (binary) or lines (text) left, so every element of a sequence must
 * register at least one field; a text list grows as its elements are
 * parsed, never from a count of its commas.
 *
 * The closings "at the end" (lc_fclose_al_final for a file context,
 * quibsave_cierra_fichmem_para_lectura_al_final) take exactly one record:
 * whatever the read callback did not consume (fields it did not read,
 * bytes after a binary record, text after its last field other than blank
 * and comment lines) is reported once, in one wording: quedan <n> bytes
 * sin leer en "<file>" (quibio) or en el fichero de memoria (fundix),
 * desde el byte <offset> (binary) or desde la linea <n> (text).  The plain
 * closings do not look.
 *
 * Sockets carry one memory file as one frame: magic "QBFM", length
 * (32-bit little-endian), CRC-32 of the content (32-bit little-endian),
 * the content.  The largest frame content is FICHSOCK_MAX_LONGITUD bytes
 * (256 MiB).  Both ends loop over partial transfers and interrupted calls
 * (and wait on a non-blocking socket); Linux sends with MSG_NOSIGNAL, and
 * Windows starts Winsock once, on first use.
 *
 * Time limits: the caller's SO_RCVTIMEO and SO_SNDTIMEO on the socket
 * hold, with the option's meaning, on both systems: each receive or send
 * call may wait that long for a byte to move, so a frame whose bytes keep
 * coming takes as long as it takes, and the transfer ends at the first wait
 * in which no byte moved for the whole limit.  A non-blocking socket keeps
 * the same limit on the waits made for it here.  A socket without a limit
 * waits for its peer as long as it takes.  A limit that runs out is
 * reported, once:
 *   fundix: plazo de recepcion agotado (SO_RCVTIMEO): no se recibe el fichero de memoria
 *   fundix: plazo de envio agotado (SO_SNDTIMEO): no se envia el fichero de memoria
 * and the stream is then out of step (on Windows a socket whose limit ran
 * out is in an undefined state): the caller should close it.
 *
 * Live counts (quibsave_num_contextos_vivos) let tests prove that nothing
 * was left alive.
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
 * the file's (lc_es_lectura).  A reading context reads the header and
 * exactly the record it announces, and checks it here: bytes after the
 * record stay unread, for lc_fclose_al_final to see; after a bad record
 * (reported) the rest of the file is read and dropped and the file marked
 * failed, so that the closing at the end does not report the same file
 * again.  A writing context builds the record in memory; quibsave_libera
 * writes it at once.  NULL (reported) for a NULL file. */
QB_API quibsave *quibsave_registra_bin(lc_fichero *fichero);

/* A context over an open file, in the editable-text encoding.  A reading
 * context reads the whole file here (and quibsave_libera tells the file
 * what its callback left unused, lc_nousar_quedan_sin_leer). */
QB_API quibsave *quibsave_registra_texto_editable(lc_fichero *fichero);

/* Ends a file context: a writing context writes its encoding to the file
 * in one write (or, after an error or with a sequence left open, marks
 * the file failed so that closing it keeps the old file).  A reading
 * context leaves what its callback did not consume for the file's closing
 * at the end to report (the plain closing does not look), or, after an
 * error, drops the rest of the file and marks it failed.  Releases the
 * context and sets *contexto to NULL.  1 when the record moved without
 * error. */
QB_API qb_logico quibsave_libera(quibsave **contexto);

/* A reading context over the caller's memory file (which stays the
 * caller's and must outlive the context).  A failed memory file gives a
 * context in error (reported once). */
QB_API quibsave *quibsave_fichmem_para_lectura(const fichmem *fm);

/* Closes a reading context over a memory file; 1 when no error occurred. */
QB_API qb_logico quibsave_cierra_fichmem_para_lectura(quibsave **contexto);

/* The closing at the end: as the plain closing, and also fails (reported
 * once, as above) when the memory file holds fields that were not read or
 * bytes after the record. */
QB_API qb_logico quibsave_cierra_fichmem_para_lectura_al_final(quibsave **contexto);

/* A reading context over the caller's memory file holding editable text;
 * closed with either closing above (at the end: only blank and comment
 * lines may remain). */
QB_API quibsave *quibsave_fichmem_texto_para_lectura(const fichmem *fm);

/* A writing context into a new, empty memory file (binary encoding). */
QB_API quibsave *quibsave_fichmem_para_escritura(void);

/* A writing context in the editable-text encoding into a new memory
 * file; closed with quibsave_cierra_fichmem_para_escritura. */
QB_API quibsave *quibsave_fichmem_texto_para_escritura(void);

/* Closes a writing context and gives back the memory file holding the
 * record (owned by the caller; fichmem_destruye).  Never NULL: after an
 * error (a sequence left open included, and a NULL or wrong context,
 * reported) it is a failed memory file, empty, that every reader refuses
 * with one report and no socket send puts on the wire. */
QB_API fichmem *quibsave_cierra_fichmem_para_escritura(quibsave **contexto);

/* ---- state -------------------------------------------------------------- */

/* 1 for a reading context, 0 for a writing one. */
QB_API qb_logico quibsave_es_lectura(const quibsave *contexto);

/* 1 once the context met an error. */
QB_API qb_logico quibsave_en_error(const quibsave *contexto);

/* Marks the context failed (a callback that cannot complete its record);
 * reported with motivo unless the context was already in error. */
QB_API void quibsave_marca_error(quibsave *contexto, const char *motivo);

/* Marks the context failed without a report: whoever calls has reported
 * why already (zundra, given no read callback, reports that and calls
 * this before the closing).  The context then closes as after any error:
 * a file context drops the rest of a file read and marks the file failed,
 * so that lc_fclose_al_final reports nothing more; a memory-file closing
 * at the end reports no fields left unread; a written file keeps its old
 * content.  Nothing when the context was in error already; NULL is
 * reported. */
QB_API void quibsave_marca_error_informado(quibsave *contexto);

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
 * read into a new owned string (quibstr_destruye).  Input holding a NUL
 * inside a string is bad input. */
QB_API void quibsave_cadena(quibsave *c, const char *nombre, char **valor);

/* Wide string: as above, owned wide string (widestr_nousar_destruye). */
QB_API void quibsave_cadena_u(quibsave *c, const char *nombre, qb_wchar **valor);

/* Byte block: written from *datos and *longitud (NULL datos only with
 * length 0); read into a new block allocated with malloc (release with
 * free) and its length; an empty block reads as NULL and 0. */
QB_API void quibsave_bytes(quibsave *c, const char *nombre, void **datos, uint32_t *longitud);

/* Counted sequence: quibsave_secuencia writes *num (or reads it into
 * *num), then the caller registers that many elements, each of at least
 * one field, then quibsave_fin_secuencia, which checks that the sequence
 * ends there (reading) or that the fields registered in it fit the count
 * (writing: at least *num of them, none when it is 0).  A context in
 * error reads 0; the calls still pair. */
QB_API void quibsave_secuencia(quibsave *c, const char *nombre, uint32_t *num);
QB_API void quibsave_fin_secuencia(quibsave *c);

/* Bulk arrays of numbers in one field (one copy on little-endian
 * machines): written from *valores and *num (NULL only with 0); read into
 * a new malloc'ed array (free) and its count; empty reads as NULL and 0. */
QB_API void quibsave_array_double(quibsave *c, const char *nombre, double **valores, uint32_t *num);
QB_API void quibsave_array_int32(quibsave *c, const char *nombre, int32_t **valores, uint32_t *num);

/* ---- sockets ------------------------------------------------------------ */

/* sock is a 32-bit value in every build, 64-bit Windows included, where a
 * SOCKET is pointer-wide: a socket is a kernel handle there, and Windows
 * keeps the significant bits of a handle within the low 32 bits, so that
 * 32-bit and 64-bit processes can share handles; the 32-bit value, widened
 * back, is the same SOCKET.  sock is passed on to the system as it is,
 * untested: a value that is no socket makes the call fail (a send gives
 * 0, a receive NULL). */

/* Sends the memory file as one frame over the connected stream socket
 * sock (a SOCKET on Windows, a descriptor elsewhere); 1 when all was
 * sent.  A memory file over FICHSOCK_MAX_LONGITUD is reported and not
 * sent; a failed memory file is not sent (0, not reported again: its
 * failure was reported when it was made).  0 without a report when the
 * peer is gone; 0 with a report when the caller's send limit ran out (see
 * above). */
QB_API qb_logico fichsock_graba_a_socket(const fichmem *fm, uint32_t sock);

/* Receives one frame from sock: a new memory file (the caller's), or NULL
 * for a closed, reset or bad stream (wrong magic, bad checksum, a length
 * over FICHSOCK_MAX_LONGITUD, a frame cut short); NULL is not reported,
 * as a peer that closes is ordinary.  Running out of memory while
 * receiving, or the caller's receive limit running out (see above), is
 * reported, and NULL comes back.
 *
 * Memory grows only as bytes arrive, whatever length the header
 * announces: the content goes straight into the memory file's storage,
 * which, each time the bytes received fill it, grows to
 *     received + max(1 MiB, received / 8)   (never past the length),
 * so the storage reserved is never more than that ahead of the bytes
 * received.  Growing in proportion keeps the copying linear: the growths
 * of a frame of n bytes ask for less than 10n bytes in all (38 growths for
 * 256 MiB); a realloc may keep the old storage beside the new while it
 * copies.  After a bad frame the stream is out of step: the caller
 * should close it. */
QB_API fichmem *fichsock_lee_fichmem_de_socket(uint32_t sock);

QB_END_DECLS

#endif
