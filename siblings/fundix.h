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
 * Those limits bound each wait, not a frame: a peer that sends a byte
 * just within the limit, again and again, holds the receiver as long as
 * it likes.  A whole frame is bounded by fichsock_fija_plazo_de_trama: a
 * limit in milliseconds, set for the calling thread, on receiving each
 * frame from the arrival of its first byte to its last (waiting for a
 * frame to begin is left to SO_RCVTIMEO, so a reader may wait for its
 * next request as long as it likes).  While it runs, each receive waits
 * first for a byte within what is left of it (and within SO_RCVTIMEO,
 * which keeps its meaning); when it runs out the read gives NULL with one
 * report,
 *   fundix: plazo de la trama agotado (<ms> ms, fichsock_fija_plazo_de_trama): no se recibe el fichero de memoria
 * and the stream is out of step.  Sends are bounded by SO_SNDTIMEO only.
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
 * what its callback left unused, lc_nousar_quedan_sin_leer): one buffer of
 * the size the file has left (lc_bytes_restantes, the size at opening) and
 * one byte, to see that it ends there.  A file that goes on past that size
 * (one that grew since it was opened, or a source that never ends, such as
 * /proc/self/pagemap, whose size is 0) is read no further than that byte
 * (the file's own buffer takes in at most one block of 64 KiB past the
 * size) and refused with one report,
 *   fundix: el fichero de texto editable no termina donde dice su tamanyo: se esperaban <n> bytes y hay mas; no se lee
 * the context in error and the file marked failed; memory stays within
 * the size and two blocks.  A file that ends before its size (cut while it
 * is read) is read as the bytes that are there: a record cut short is then
 * reported by the field call that finds its field missing. */
QB_API quibsave *quibsave_registra_texto_editable(lc_fichero *fichero);

/* Ends a file context: a writing context writes its encoding to the file
 * in one write (or, after an error or with a sequence left open, marks
 * the file failed so that closing it keeps the old file).  A reading
 * context leaves what its callback did not consume for the file's closing
 * at the end to report (the plain closing does not look), or, after an
 * error, drops the rest of the file (no further than the size the file had
 * at opening, lc_bytes_restantes, so that a source that never ends is not
 * drained; the file's own buffer takes in at most one block of 64 KiB past
 * it) and marks it failed.  A
 * write the file refuses (a full disk) gives 0 with no report here: the
 * file's closing reports it, once, with the file's name and the reason
 * (quibio.h).  Releases the context and sets *contexto to NULL.  1 when
 * the record moved without error. */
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

/* ---- walking a record without its calls ---------------------------------- */

/* The kind of a field given to a visitor: the binary encoding's kind byte
 * (docs/formatos.md), or QUIBSAVE_SIN_TIPO for a field of editable text,
 * whose kind only the call that reads it gives ("5" fits nine kinds). */
#define QUIBSAVE_SIN_TIPO 0
#define QUIBSAVE_INT8 1
#define QUIBSAVE_INT16 2
#define QUIBSAVE_INT32 3
#define QUIBSAVE_INT64 4
#define QUIBSAVE_UINT8 5
#define QUIBSAVE_UINT16 6
#define QUIBSAVE_UINT32 7
#define QUIBSAVE_UINT64 8
#define QUIBSAVE_LOGICO 9
#define QUIBSAVE_DOUBLE 10
#define QUIBSAVE_CADENA 11
#define QUIBSAVE_CADENA_U 12
#define QUIBSAVE_BYTES 13
#define QUIBSAVE_SECUENCIA 14
#define QUIBSAVE_FIN_SECUENCIA 15
#define QUIBSAVE_ARRAY_DOUBLE 16
#define QUIBSAVE_ARRAY_INT32 17

/* One field as a visitor sees it; valid only during the visitor's call.
 * The same layout on every target (16 bytes, two pointers, 8 bytes).
 *   tipo         the kind (above); a sequence gives QUIBSAVE_SECUENCIA
 *                when it opens and QUIBSAVE_FIN_SECUENCIA when it closes
 *   profundidad  sequences that the walk opened around the field (an
 *                end: its sequence's)
 *   posicion     where the field is: the byte offset of its kind byte
 *                from the record's first byte (binary), or its line
 *                (editable text, from 1)
 *   num          strings: their units (NULL string: 0); blocks: bytes;
 *                arrays: elements; a sequence (both events): its count;
 *                a text field of no kind: the bytes of its value's text
 *   nombre       the name, NUL-terminated; an end gives its sequence's
 *   datos        strings: the string (char *, or qb_wchar * for
 *                QUIBSAVE_CADENA_U), NULL for a NULL string; blocks: the
 *                bytes; arrays: the elements (double *, int32_t *); a text
 *                field of no kind: its value's text as written, without
 *                the blanks around it, NUL-terminated; NULL otherwise
 *   bits         fixed-size values widened to 64 bits: a signed integer
 *                or a boolean sign-extended, an unsigned one
 *                zero-extended, a double's IEEE 754 bits (its NaN payload
 *                kept); 0 otherwise */
typedef struct quibsave_campo {
  uint32_t tipo;
  uint32_t profundidad;
  uint32_t posicion;
  uint32_t num;
  const char *nombre;
  const void *datos;
  uint64_t bits;
} quibsave_campo;

/* Called for each field; returns 1 to go on, 0 to stop the walk. */
typedef qb_logico (*quibsave_visitante)(const quibsave_campo *campo, void *extra);

/* Walks the fields left in a reading context, from where it stands to the
 * end of its record (or to the end of a sequence that was open before the
 * walk began, which is left for the caller's quibsave_fin_secuencia),
 * giving each to visitante with extra.  No calls of the record are needed:
 *  - binary: each field is read by the field function of the kind and
 *    name that it carries, so every check and every report is the
 *    reader's own; a field of an unknown kind, with an invalid name, or
 *    cut by the end of the fields, an end of a sequence with none open,
 *    and a sequence that ends after fewer fields than its count (each
 *    element holds at least one) are reported at their byte;
 *  - editable text: a line "name = N {" is a sequence, read by
 *    quibsave_secuencia, "}" its end, and any other field is given with
 *    QUIBSAVE_SIN_TIPO and the text of its value, which must be a value of
 *    at least one kind (an integer of 64 bits signed or not, cierto,
 *    falso, a double, a string, a wide string, nulo, a block, or a list
 *    whose elements are all doubles or all 32-bit integers); anything else
 *    is reported at its line, as are an invalid name, a line that is no
 *    field, and the sequence ends above.
 * A sequence of count 0 must end at once (the reader's own check).  When
 * the visitor stops the walk, the context is put in error state without a
 * report.  After an error (reported once, as any reading error) the
 * context is in error state; the sequences the walk opened are closed
 * either way.  1 when the walk reached its end with no error; 0 for a
 * NULL context or visitor, or a writing context (reported). */
QB_API qb_logico quibsave_recorre(quibsave *contexto, quibsave_visitante visitante, void *extra);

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
 * receiving, or the caller's receive limit or the thread's bound on the
 * frame running out (see above), is reported, and NULL comes back.
 *
 * Memory grows only as bytes arrive, whatever length the header
 * announces: the content goes straight into the memory file's storage,
 * which, each time the bytes received fill it, grows to
 *     received + max(4 KiB, received / 2)   (never past the length),
 * so the storage reserved is never more than that ahead of the bytes
 * received: a peer that announces 256 MiB and sends 13 bytes holds 4 KiB.
 * Growing in proportion keeps the copying linear: the growths of a frame
 * of n bytes ask for less than 4n + 8 KiB in all (28 growths for 256 MiB),
 * and those of a frame cut short after n bytes for less than 4.5n + 8 KiB;
 * a realloc may keep the old storage beside the new while it copies.  After a bad frame the stream is out of step: the caller
 * should close it. */
QB_API fichmem *fichsock_lee_fichmem_de_socket(uint32_t sock);

/* Sets the calling thread's bound on receiving a whole frame (see "Time
 * limits" above), in milliseconds, for every later
 * fichsock_lee_fichmem_de_socket on this thread (and so
 * fistruct_nousar_lee_de_socket); 0, the default, for none.  Gives back
 * the bound it replaces, so that a caller can put it back. */
QB_API uint32_t fichsock_fija_plazo_de_trama(uint32_t ms);

/* For tests only: the table of system methods through which fundix.dll
 * (libfundix.so) reaches the system's sockets, a zundra_sistema::Metodos
 * of the siblings' private system layer (a struct of function
 * pointers, declared with the sources and not installed), each entry one
 * system call: a send, a receive, a wait, the caller's limits.
 * A test that swaps or wraps an entry (and puts it back) plays a partial
 * transfer, an interrupted call, a reset, a failure or a stalled peer in
 * this library only, without touching the kernel's buffers or the clock.
 * Change it only while no other thread uses fundix. */
QB_API void *fundix_nousar_sistema(void);

QB_END_DECLS

#endif
