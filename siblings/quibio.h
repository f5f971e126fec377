/*
 * quibio.h - files and memory files.
 *
 * Files (lc_fichero) are opened by a wide name: real UTF-16 names on
 * Windows, given to the system as they are; UTF-8 names on Linux.  There
 * a name must reach the system as the bytes it stands for, or not at
 * all: a name with a lone surrogate (no UTF-8 form) is refused with a
 * report, and so is a name that holds U+FFFD, which is what
 * utunicode_ANSI_a_UNICODE leaves of narrow bytes that were not UTF-8
 * (wideox.h).  So a narrow name that is not valid UTF-8, given to a
 * narrow twin that converts it to wide (fistruct_nousar_graba,
 * ..._lee), is refused, never written or read as a file of another name.
 * (quibtxt's and quibdir's narrow names go to the system as their own
 * bytes, with no conversion.)
 * A name is a Windows path on both systems, as for quibdir's name
 * functions: "\" separates folders as "/" does, so "out\x.h" opens
 * out/x.h on Linux too; a name that ends in a separator (or is a bare
 * drive, "c:") is refused, and so is, on Linux, a name with a drive
 * prefix ("c:\x.h"), which names nothing there.
 * Windows device names are refused on both systems, for reading and for
 * writing, before any system call, with a report that names the device
 * (no se puede abrir "out\con.h" (w+b): "CON" es un dispositivo de
 * Windows, no un fichero): a component of the name, any component, whose
 * part before its first "." or ":", less trailing spaces, is CON, PRN,
 * AUX, NUL, COM1 to COM9 or LPT1 to LPT9 in any case ("con", "Nul.txt",
 * "com1.tar.gz", "aux .h", "out\lpt1\x.h"), or COM or LPT followed by
 * the superscript digit 1, 2 or 3.  On Windows such a name opens the
 * device, never a file; on Linux it would name an ordinary file, but it
 * is refused there too so that a name means the same on both systems.
 * (quibtxt's ctxt_crea_en_fichero refuses them the same way.)  Modes,
 * exactly: "rb" and "rt" read an existing file;
 * "w+b" and "w+t" write a file that replaces its target (created when
 * missing).  Any other mode is reported and gives NULL.  Text mode reads
 * CR LF as LF (a CR not followed by LF stays) and writes LF as it is, on
 * every platform, so an editable file is the same on both and a file
 * saved with CR LF reads the same.  Reading and writing are buffered;
 * long reads and writes go straight between the caller's memory and the
 * system.
 *
 * Only regular files are read: a folder, a device (/dev/zero, NUL), a
 * FIFO or pipe, a socket is refused with a report at the opening, which
 * never waits (Linux opens without blocking and looks at what it opened
 * before reading anything), so no read blocks or runs without end.  A
 * record is read from a file on disk, not from a stream.
 *
 * Atomic replacement: a file opened for writing is written to a temporary
 * beside its target; closing it flushes the temporary to disk (fflush,
 * then fsync or FlushFileBuffers) and renames it over the target, so a
 * reader sees either the old file or the new one whole.  When a write
 * failed, or the file was marked failed (lc_marca_fallo, as a
 * registration context does when it meets an error), closing removes the
 * temporary and the old file stays untouched.  As with "w+", opening for
 * writing fails when the target is a folder or is read-only (on Linux
 * also when it is not a regular file); a replacement keeps the old file's
 * permissions (Linux).  A symbolic link (Linux) keeps pointing at the
 * file it names, which is the one replaced, or created when the link
 * dangles, as "w+" creates it; a loop of links is refused with a report.
 * Links are followed by the system itself, so its protections decide as
 * they do for "w+": a link that it would not follow (fs.protected_symlinks:
 * another user's link in a sticky folder that everyone may write) or a
 * folder on the way that may not be searched refuses the write, and the
 * read, with a report naming the file (Permission denied); nothing is
 * created or replaced where the link points.  A dangling link is followed
 * by the system first, then read to find the file to create.
 *
 * The folder is fixed when a write opens.  On Linux the folder of the
 * file replaced (links followed) is opened then, and the temporary is
 * made, named, renamed over the target and, on failure, removed in that
 * folder by its descriptor (openat, linkat, renameat, unlinkat), never by
 * a path read again.  A folder moved, or replaced by a link, while the
 * write runs changes nothing: the write lands in the folder it opened in,
 * wherever that folder now is, or fails there with one report and leaves
 * no temporary; no other folder is touched.  On Windows the folder is
 * held open without delete sharing from the opening to the closing, so
 * it cannot be moved or removed meanwhile, and the temporary is created
 * and renamed relative to that handle (NtCreateFile, NtSetInformationFile
 * with the handle as the root); only where both renames by handle are
 * refused does MoveFileExW name the paths.
 *
 * Temporaries: named "." + the target's name (its first 64 bytes or
 * UTF-16 units) + ".zq" + 16 lower-case hexadecimal digits of a random
 * number from the system's source + ".tmp", for example
 * ".datos.bin.zq3f0c9a7e5b21d804.tmp", created exclusively (O_EXCL,
 * CREATE_NEW) and named anew on a collision, so names planted in advance
 * cannot refuse a write.  While its writer lives a temporary carries a
 * mark: an exclusive flock on Linux, on Windows the writer's handle,
 * opened without delete sharing.  On Linux the temporary is first made
 * without a name (O_TMPFILE, where the file system has it), locked at
 * once, and named with linkat just before the rename, so a writer killed
 * before then leaves nothing; from its naming to the rename it carries
 * the lock, as a named one does.  A folder where O_TMPFILE was refused
 * (EOPNOTSUPP, EISDIR or EINVAL: a file system or kernel without it) is
 * remembered for the process, by its device and inode, and later writes
 * there name their temporary from the start without asking again.  The first replacement of a
 * process in a folder removes that folder's temporaries whose mark is gone (left by a writer that
 * died), once per folder and process (quibtxt's text writer, which makes its temporaries the same
 * way, keeps its own list and cleans each folder once too); other names are never touched.
 *
 * Windows: every file is opened with read, write and delete sharing, so a
 * reader never blocks a replacement nor another reader.  The rename uses
 * POSIX semantics where the system has them (NtSetInformationFile on the
 * temporary's handle, FileRenameInformationEx, FILE_RENAME_POSIX_SEMANTICS
 * | FILE_RENAME_REPLACE_IF_EXISTS: Windows 10 1709 and later, NTFS):
 * readers that hold the old file keep it.  Where the call is refused
 * (older Windows, FAT, network shares, wine), the classic rename
 * (FileRenameInformation through the temporary's handle, else MoveFileExW) fails
 * while any handle of the target is open; such a conflict (sharing
 * violation, access denied) is retried for up to 5 seconds, and so is a
 * reader's opening that meets a replacement in progress; readers of the
 * same process wait for a replacement of that target before they open
 * it.  Only when the time is up is the failure reported.  Several writers
 * of one target leave one whole record of one of them.
 *
 * The closing at the end (lc_fclose_al_final) is the plain closing plus a
 * check that the work on the file ended where the file ends: for a file
 * read, that everything was consumed: bytes left unread in the file, and
 * bytes that a reader took in but did not use (lc_nousar_quedan_sin_leer),
 * are reported together, once, as
 *   quedan <n> bytes sin leer en "<name>", desde el byte <offset>
 * (or "desde la linea <n>" when the reader said so; offsets count from
 * the first byte of the file), and make the closing fail; on a file
 * marked failed they are not reported again, and the closing fails.  For
 * a file written, it is the plain closing.  The plain closing never looks.
 *
 * Memory files (fichmem) hold bytes in memory, grow as they are written
 * (the capacity doubles: appends cost amortised constant time per byte;
 * at most UINT32_MAX bytes), and are read back whole.
 *
 * A failed memory file (fichmem_nousar_crea_fallido) is what a writer
 * gives back when the record it was writing failed: empty, marked failed
 * for good, and never NULL.  fundix's readers refuse it (one report) and
 * fichsock_graba_a_socket does not send it; fichmem_sonIguales finds it
 * equal to no memory file, itself included; its CRC-32 is that of no
 * bytes, 0; it is destroyed as any other.
 * fichmem_calcula_crc32 is the standard CRC-32 (the zlib polynomial,
 * reflected, initial and final complement: check value 0xCBF43926 for
 * "123456789"), by carry-less multiplication folding chosen at run time
 * on x86 processors that have it (VPCLMULQDQ with AVX2, else PCLMULQDQ
 * with SSE4.1) and a slicing-by-8 table fallback.
 *
 * Reports (error_interno):
 *  - about a file itself: a file that cannot be opened (bad mode, NULL
 *    name or mode included), a write that could not be committed, bytes
 *    left unread at the closing at the end.  These carry the location and
 *    line that the caller gave f_lc_fopen_u, and the file's name in the
 *    text, e.g. no se puede abrir "datos.bin" (rb): No such file or
 *    directory.  A failure only marked by lc_marca_fallo is not reported
 *    again: whoever marked it reported it.
 *  - about bad arguments to quibio's functions: NULL handles or pointers,
 *    a read on a file opened for writing and the other way round.  These
 *    carry the location "quibio" and the line of the check; the call does
 *    nothing and gives 0 (FALSO, NULL).
 *  - memory that runs out while a file is opened or closed ("memoria
 *    agotada para abrir un fichero" or "memoria agotada", with the file's
 *    location and line): the call gives NULL or
 *    FALSO, the file is freed all the same and its temporary removed, and
 *    the old file stays as it was unless the rename was already made.
 *
 * Live counts (lc_num_ficheros_abiertos, fichmem_num_vivos) let tests
 * prove that nothing was left open or alive.  Counts are process-wide
 * and thread-safe; one file or memory file is used by one thread at a
 * time.
 */
#ifndef QUIBIO_H
#define QUIBIO_H

#include "qbtipos.h"

QB_BEGIN_DECLS

typedef struct lc_fichero lc_fichero;
typedef struct fichmem fichmem;

/* ---- files ------------------------------------------------------------ */

/* Opens nombre in modo (see above).  The handle, or NULL after a report
 * with ubicacion and linea. */
QB_API lc_fichero *f_lc_fopen_u(const qb_wchar *nombre, const qb_wchar *modo, const char *ubicacion,
                                int linea);

/* Closes the file and frees the handle; 1 on success, 0 on any failure:
 * for a write, 1 only when the target was replaced; for a read, 0 when a
 * read failed or the file was marked failed. */
QB_API qb_logico lc_fclose(lc_fichero *fichero);

/* The closing at the end (see above); 1 on success. */
QB_API qb_logico lc_fclose_al_final(lc_fichero *fichero);

/* Reads up to num bytes into destino; the number read (less only at the
 * end or on an error; reaching the end is not an error). */
QB_API uint32_t lc_fread(lc_fichero *fichero, void *destino, uint32_t num);

/* Writes num bytes (kept in the buffer or handed to the system); 1 when
 * all were taken.  0, writing nothing, once the file failed or was
 * marked failed.  NULL origen with num > 0 is reported and marks the file
 * failed, so that the incomplete file is not committed. */
QB_API qb_logico lc_fwrite(lc_fichero *fichero, const void *origen, uint32_t num);

/* 1 when the file is open for reading, 0 for writing. */
QB_API qb_logico lc_es_lectura(const lc_fichero *fichero);

/* Bytes of the file left to read from the current position (0 for a
 * written file).  In text mode a CR LF still to read counts two, so the
 * count bounds what lc_fread gives from above. */
QB_API uint64_t lc_bytes_restantes(lc_fichero *fichero);

/* 1 once a read or write on the file failed, or it was marked failed. */
QB_API qb_logico lc_hay_error(const lc_fichero *fichero);

/* Marks a file being written as failed: its closing keeps the old file
 * and gives 0.  On a file read, its closing gives 0. */
QB_API void lc_marca_fallo(lc_fichero *fichero);

/* Files open in the process. */
QB_API uint32_t lc_num_ficheros_abiertos(void);

/* For a reader that takes in more of a file than it uses (fundix reads an
 * editable-text file whole): num bytes it took in were not used, starting
 * at desde ("el byte 40", "la linea 7"; copied).  Only the closing at the
 * end looks at it, adding the bytes still in the file.  A later call
 * replaces an earlier one; num 0 takes it back. */
QB_API void lc_nousar_quedan_sin_leer(lc_fichero *fichero, uint64_t num, const char *desde);

/* ---- memory files --------------------------------------------------- */

/* A new empty memory file (NULL only when memory ran out). */
QB_API fichmem *fichmem_crea(void);

/* A new memory file holding a copy of the num bytes at datos (datos may
 * be NULL when num is 0); NULL when memory ran out. */
QB_API fichmem *fichmem_crea_de_bytes(const void *datos, uint32_t num);

/* Appends num bytes; 1 when done, 0 when memory ran out or the length
 * would pass UINT32_MAX (the content is then unchanged). */
QB_API qb_logico fichmem_escribe(fichmem *fm, const void *datos, uint32_t num);

/* The content (borrowed, valid until the next write; never NULL for a
 * memory file, even an empty one) and its length. */
QB_API const uint8_t *fichmem_datos(const fichmem *fm);
QB_API uint32_t fichmem_longitud(const fichmem *fm);

/* Destroys the memory file in *fm; *fm becomes NULL.  Nothing when *fm
 * is NULL (fm itself NULL is reported). */
QB_API void fichmem_destruye(fichmem **fm);

/* 1 when both hold the same bytes (sizes compared first, then memcmp).
 * 0 when either is NULL (reported) or failed (not reported). */
QB_API qb_logico fichmem_sonIguales(const fichmem *a, const fichmem *b);

/* The CRC-32 of the content (0 for an empty memory file). */
QB_API uint32_t fichmem_calcula_crc32(const fichmem *fm);

/* Continues a CRC-32 over num more bytes, as zlib's crc32(crc, buf, len):
 * start with 0.  As in zlib, NULL datos gives 0 (reported when num > 0). */
QB_API uint32_t quibio_crc32(uint32_t crc, const void *datos, uint32_t num);

/* Memory files alive in the process. */
QB_API uint32_t fichmem_num_vivos(void);

/* 1 for a failed memory file (see above); 0 otherwise (NULL reported). */
QB_API qb_logico fichmem_fallido(const fichmem *fm);

/* A new failed memory file.  Never NULL: when memory runs out, a shared
 * one that fichmem_destruye only takes out of the caller's variable (and
 * that is not counted by fichmem_num_vivos). */
QB_API fichmem *fichmem_nousar_crea_fallido(void);

/* Direct access to a memory file's storage, for a writer that builds its
 * content in place (fundix's registration contexts write a record
 * straight into the memory file they give back, with no second copy).
 *
 * fichmem_nousar_reserva makes room for at least capacidad bytes (at
 * least 1), keeping the content, and gives the start of the storage: the
 * caller may write up to capacidad bytes there, then set the length with
 * fichmem_nousar_fija_longitud.  When more room is needed it reserves
 * exactly capacidad bytes (the caller chooses how to grow), which counts
 * as a growth for quibio_falla_en("alloc").  The pointer stays valid
 * until the next call that changes the storage.  NULL when memory ran out
 * (the content and capacity are then unchanged), and NULL after a report
 * for a NULL fm or a capacidad of 0. */
QB_API uint8_t *fichmem_nousar_reserva(fichmem *fm, uint32_t capacidad);

/* Sets the length of fm to longitud, which must not pass the room
 * reserved: the first longitud bytes of the storage are then its content.
 * 1 when done; 0 after a report for a NULL fm or a longitud past the
 * room (the memory file is then unchanged). */
QB_API qb_logico fichmem_nousar_fija_longitud(fichmem *fm, uint32_t longitud);

/* As fichmem_nousar_fija_longitud, and crc is the CRC-32 of the content
 * (its writer computed it from those bytes as it wrote or received them):
 * fichmem_calcula_crc32 then gives it without reading the content, until
 * the next fichmem_escribe, fichmem_nousar_reserva or
 * fichmem_nousar_fija_longitud, which forget it.  The content must not be
 * changed through the pointer of fichmem_datos (it is const). */
QB_API qb_logico fichmem_nousar_fija_longitud_crc32(fichmem *fm, uint32_t longitud, uint32_t crc);

/* ---- fault injection (for tests) ------------------------------------- */

/* Makes the n-th operation of the kind named by operacion, counted from
 * this call, fail once; n = 0 turns a pending failure of that kind off.
 * The kinds:
 *   "write"  - a write of a file's bytes to the system (each time its
 *              buffer is handed over, the last one at closing included,
 *              and each write of 64 KiB or more);
 *   "flush"  - the flush to disk at the closing of a written file;
 *   "rename" - the rename of the temporary over the target at closing;
 *   "alloc"  - a growth of a memory file's storage (fichmem_escribe,
 *              fichmem_crea_de_bytes);
 *   "tmpfile" - the unnamed temporary of a file opened for writing
 *              (Linux, O_TMPFILE): it is refused, as by a file system
 *              without it, and the temporary is named from the start;
 *              the refusal is remembered for that folder as a real one
 *              is, and a folder remembered asks no more, so its writes
 *              do not count as operations of this kind.
 * A failed write, flush or rename makes the closing remove the temporary
 * and report, as a real failure would; a failed growth makes the call
 * give 0 (NULL).  Counting is process-wide.  An unknown name is reported
 * and changes nothing. */
QB_API void quibio_falla_en(const char *operacion, uint32_t n);

/* Calls llamada(extra) in every write's closing at the moment its
 * temporary has its final name beside the target and is about to be
 * renamed over it, on the closing's thread; NULL llamada calls nothing.
 * For tests that act at that moment (look at the temporary's mark, move
 * the folder).  Process-wide. */
QB_API void quibio_nousar_antes_de_renombrar(void (*llamada)(void *extra), void *extra);

/* For tests only: the table of system methods through which quibio.dll
 * (libquibio.so) reaches the system's files, a zundra_sistema::Metodos
 * of the siblings' private system layer (a struct of function
 * pointers, one per system operation, declared with the sources and not
 * installed).  A test that swaps or wraps an entry (and
 * puts it back) makes that operation fail, or move fewer bytes, in this
 * library only; the entries of quibio_falla_en are already wrapped.
 * Change it only while no other thread uses quibio. */
QB_API void *quibio_nousar_sistema(void);

QB_END_DECLS

#endif
