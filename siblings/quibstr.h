/*
 * quibstr.h - owned narrow and wide strings.
 *
 * Every string this library hands out is "owned": the caller releases it
 * with quibstr_destruye (narrow) or widestr_nousar_destruye (wide), given
 * the address of the variable that holds it; the variable is set to NULL.
 *
 * Design: each owned string carries a hidden 16-byte header in front of
 * its bytes with its length, its capacity and a tag (as Redis' sds keeps
 * length and capacity beside the bytes).  cad_concatena at least doubles
 * the capacity when it must grow, so n appends cost amortised O(total
 * length): a string built from a million small appends grows linearly.
 * It reads the appended text once, copying it while it looks for its NUL,
 * and a growing string is resized in place where the allocator can, its
 * blocks sized just under powers of two.  A copy keeps the room that the
 * allocator's 16-byte steps give anyway (at least one byte), so that a
 * short append right after it needs no new block.
 *
 * Every owned string must come from this library.  The functions that take
 * a variable address check the tag first: a pointer without it (a literal,
 * a buffer of the caller's, a wide string given as a narrow one) is
 * reported and left alone, never freed.  That check reads the 16 bytes in
 * front of the pointer, so it catches mistakes but is no licence: passing
 * a pointer that is not ours, or one already released, is undefined.
 *
 * Writing into an owned string in place is allowed within its text (as
 * cad_convertir_a_mayusculas does) and within its room (the room asked of
 * cad_crea_vacia or cad_reserva_hueco): an append finds the NUL that was
 * moved forward.  The length is kept in the header, so a string shortened
 * in place by writing a NUL must not be appended to afterwards
 * (cad_suprime_subcadena_final shortens and keeps the length right).  A
 * writer into the room says where the text now ends with
 * cad_fija_longitud_tras_escribir, which keeps the length right without a
 * count: reserve, write, record (as sds's sdsMakeRoomFor and sdsIncrLen).
 *
 * Limits: a string holds at most 0x7FFFFF00 units.  When memory runs out,
 * or a result would pass that limit, the fault is reported through
 * error_interno; the functions that make a string then give NULL, and the
 * appends leave the string as it was.
 *
 * Narrow text is the process's ANSI code page on Windows and UTF-8 on
 * Linux; wide text is UTF-16 (qb_wchar).  Lengths are in code units.
 *
 * Bad input: a NULL text where a text is owed is reported through
 * error_interno (qbassert.h) with the location "quibstr" and the line of
 * the check; the function then treats it as the empty text (a copy of NULL
 * is a new empty string, NULL equals ""), or does nothing where it would
 * change a variable.  Nothing is read through a NULL pointer.  The
 * widestr_nousar_ functions report with the location and line they are
 * given.
 *
 * Live counts: quibstr_num_cadenas_vivas and widestr_num_cadenas_vivas
 * give the number of owned strings not yet released in the whole process,
 * so tests can prove that a call released every temporary it made.  Each
 * thread counts in a slot of its own (no locked instruction per string);
 * the slot, 16 bytes, stays for the life of the process.
 */
#ifndef QUIBSTR_H
#define QUIBSTR_H

#include "qbtipos.h"

QB_BEGIN_DECLS

/* ---- narrow strings ---------------------------------------------------- */

/* A new owned copy of texto ("" allowed; texto may point into another
 * owned string). */
QB_API char *cad_copia_cadena(const char *texto);

/* Appends texto to the owned string in *cadena, growing it in place (the
 * string may move, *cadena is updated).  *cadena NULL starts a new string.
 * texto may point into the string itself (cad_concatena(&s, s) doubles
 * s).  Amortised O(strlen(texto)). */
QB_API void cad_concatena(char **cadena, const char *texto);

/* A new owned empty string with room for capacidad bytes, for building a
 * result of known size without regrowth. */
QB_API char *cad_crea_vacia(uint32_t capacidad);

/* Room to write into: makes the owned string in *cadena hold at least
 * hueco bytes past its text, growing it as an append grows it (the string
 * may move; *cadena is updated), and gives the address of the end of its
 * text, its NUL: the hueco bytes from there are the caller's to write.
 * *cadena NULL starts a new empty string.  The text and its length are
 * unchanged until cad_fija_longitud_tras_escribir records what was
 * written.  NULL, reported, when cadena is NULL, *cadena is not an owned
 * narrow string, the text would pass the limit or memory is short; the
 * string is then as it was. */
QB_API char *cad_reserva_hueco(char **cadena, uint32_t hueco);

/* Records that the owned string cadena now holds its first longitud
 * bytes, as its holder wrote them into its text and its room: writes the
 * NUL at cadena[longitud] and keeps longitud as the string's length; CIERTO.
 * The caller may write any bytes but the NUL, from cadena up to the end of
 * the room it was given (cad_crea_vacia's capacidad, or the hueco of
 * cad_reserva_hueco past the text); the byte after the room is the
 * library's, for the NUL.  longitud may be below the old length (the
 * string is then cut there).  A NUL among the first longitud bytes is not
 * looked for: the string then reads shorter to strlen than to appends,
 * which go after longitud.  A longitud past the string's capacity (bytes
 * that were never the caller's), a NULL cadena or one that is not an
 * owned narrow string is reported and changes nothing: FALSO. */
QB_API qb_logico cad_fija_longitud_tras_escribir(char *cadena, uint32_t longitud);

/* Appends the num bytes at texto (which need not be NUL-terminated) to
 * the owned string in *cadena (*cadena NULL starts a new string).  A NUL
 * among them ends the text appended there.  texto may point into the
 * string itself.  A NULL texto is reported unless num is 0. */
QB_API void cad_concatena_n(char **cadena, const char *texto, uint32_t num);

/* A new owned string with the first num bytes of texto; a shorter texto is
 * copied whole. */
QB_API char *cad_subcadena_inicial(const char *texto, uint32_t num);

/* 1 when texto begins with inicio (every text begins with ""), else 0. */
QB_API qb_logico cad_es_subcadena_inicial(const char *texto, const char *inicio);

/* 1 when texto ends with final (every text ends with ""), else 0. */
QB_API qb_logico cad_es_subcadena_final(const char *texto, const char *final);

/* Removes final from the end of the owned string in *cadena when it ends
 * with it (keeping the recorded length right); otherwise leaves it as it
 * is.  A NULL *cadena is reported. */
QB_API void cad_suprime_subcadena_final(char **cadena, const char *final);

/* 1 when both texts are byte for byte equal, else 0. */
QB_API qb_logico cad_cadenas_iguales(const char *a, const char *b);

/* 1 when both texts are equal if ASCII letter case is ignored, else 0.
 * Bytes outside ASCII compare exactly. */
QB_API qb_logico cad_cadenas_iguales_may_o_min(const char *a, const char *b);

/* Total order for sorting names: compares without regard to ASCII letter
 * case first, and breaks ties by plain byte order (unsigned).  So names
 * that differ only in case sort next to each other, and of two such names
 * the one with capitals where the other has small letters sorts first
 * ("A.h" < "a.h" < "b.h").  A-Z are compared as a-z, so '_' sorts before
 * the letters ("a_b" < "aB"), and bytes above 0x7F after ASCII.  Returns
 * <0, 0 or >0 as strcmp does; 0 only for byte-equal texts. */
QB_API int cad_cadenas_compara(const char *a, const char *b);

/* Turns ASCII letters a-z of texto into capitals, in place. */
QB_API void cad_convertir_a_mayusculas(char *texto);

/* Length of texto in bytes. */
QB_API uint32_t cad_longitud_cadena(const char *texto);

/* The format checking of nousar_formatea: the library formats with C99
 * printf on both targets (on Windows, mingw-w64's own printf rather than
 * msvcrt's), so %zu, %lld and %hhd work there too. */
#define QUIBSTR_PRINTF(f, a) QB_PRINTF(f, a)

/* A new owned string formatted as vsnprintf formats it (C99 printf; two
 * passes: the size, then the text).  A %c of 0 ends the text there. */
QB_API char *nousar_formatea(const char *formato, ...) QUIBSTR_PRINTF(1, 2);

/* Splits texto at every occurrence of separador (a non-empty text; zundra
 * uses "\n").  *lista receives a new array of owned strings, the pieces in
 * order without the separators; the result is their number.  A text of n
 * separators gives n + 1 pieces: "" gives one empty piece, and a separator
 * at the very end gives an empty last piece.  Only a NULL texto or an
 * empty separador gives 0 pieces (reported), with *lista set to NULL.
 * Separators are found left to right without overlap ("aaa" split at "aa"
 * gives "" and "a").  Release with quibstr_destruyeListaCadenas; a piece
 * may be released before that with quibstr_destruye (its slot becomes
 * NULL and is skipped). */
QB_API uint32_t quibstr_lista_de_subcadenas(const char *texto, const char *separador,
                                            char ***lista);

/* Releases an array made by quibstr_lista_de_subcadenas and its num
 * strings; *lista becomes NULL.  The array remembers its count: a num that
 * differs from it is reported, and all the array's pieces are released
 * still.  A NULL *lista with num 0 (a failed split) is nothing; with num
 * above 0 it is reported. */
QB_API void quibstr_destruyeListaCadenas(uint32_t num, char ***lista);

/* Releases the owned string in *cadena and sets *cadena to NULL.  A NULL
 * *cadena is reported (use quibstr_destruye_opcional where it may be), and
 * so is a pointer that is not an owned narrow string: it is not freed and
 * *cadena keeps it. */
QB_API void quibstr_destruye(char **cadena);

/* As quibstr_destruye; does nothing when *cadena is NULL. */
QB_API void quibstr_destruye_opcional(char **cadena);

/* Number of owned narrow strings alive in the process. */
QB_API uint32_t quibstr_num_cadenas_vivas(void);

/* ---- wide strings (UTF-16) --------------------------------------------- */

/* A new owned wide string formatted as printf formats narrow text, with
 * these conversions:
 *   %s (and %ls)  a wide string; NULL prints "(null)"
 *   %hs           a narrow string, converted from the narrow encoding as
 *                 utunicode_ANSI_a_UNICODE converts it (wideox.h: the ANSI
 *                 code page on Windows; UTF-8 elsewhere, where each
 *                 maximal ill-formed subsequence gives one U+FFFD); NULL
 *                 prints "(null)"
 *   %c            a character given as an int: one unit, or a surrogate
 *                 pair above U+FFFF; 0 writes nothing
 *   %%            a percent sign
 *   d i u o x X   integers, with the length modifiers hh h l ll z j t
 *   e E f F g G a A   doubles ("l" allowed, meaning nothing), or long
 *                 doubles with L
 *   p             a pointer
 * with the flags - + space # 0, a width and a precision, each a number or
 * "*" (an int argument; a negative width means "-", a negative precision
 * none).  Numbers are formatted by the library's snprintf from the same
 * flags, width, precision and length, so they read as nousar_formatea
 * writes them.  For %s, %hs and %c, width and precision count 16-bit
 * units.  An unknown conversion, %n, a length that does not fit its
 * conversion (%Ld, %hf) and a format that ends inside a conversion are
 * copied as they stand and take no argument (beyond those of a "*").  Release with
 * widestr_nousar_destruye. */
QB_API qb_wchar *copiaforu_nousar_formatea(const qb_wchar *formato, ...);

/* A new owned wide copy of texto. */
QB_API qb_wchar *widestr_copia(const qb_wchar *texto);

/* A new owned wide string of the first num units of texto (fewer when it
 * ends before). */
QB_API qb_wchar *widestr_copia_n(const qb_wchar *texto, uint32_t num);

/* Appends the num units at texto to the owned wide string in *cadena
 * (*cadena NULL starts a new one); amortised O(num).  A NUL among them ends
 * the text appended there; texto may point into the string itself.  A
 * NULL texto is reported unless num is 0. */
QB_API void widestr_concatena_n(qb_wchar **cadena, const qb_wchar *texto, uint32_t num);

/* Length of texto in 16-bit units. */
QB_API uint32_t widestr_longitud(const qb_wchar *texto);

/* 1 when both wide texts are equal unit for unit, else 0.  ubicacion and
 * linea name the caller in a report of a NULL text (taken as empty). */
QB_API qb_logico widestr_nousar_cadenas_iguales(const qb_wchar *a, const qb_wchar *b,
                                                const char *ubicacion, int linea);

/* Releases the owned wide string in *cadena and sets it to NULL; a NULL
 * *cadena, or a pointer that is not an owned wide string (not freed, and
 * left in *cadena), is reported with the caller's location and line. */
QB_API void widestr_nousar_destruye(qb_wchar **cadena, const char *ubicacion, int linea);

/* As widestr_nousar_destruye; nothing when *cadena is NULL. */
QB_API void widestr_nousar_destruye_opcional(qb_wchar **cadena, const char *ubicacion, int linea);

/* Number of owned wide strings alive in the process. */
QB_API uint32_t widestr_num_cadenas_vivas(void);

QB_END_DECLS

#endif
