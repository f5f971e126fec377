/*
 * quibstr.h - owned narrow and wide strings.
 *
 * Every string this library hands out is "owned": the caller releases it
 * with quibstr_destruye (narrow) or widestr_nousar_destruye (wide), given
 * the address of the variable that holds it; the variable is set to NULL.
 *
 * Design: each owned string carries a hidden header in front of its bytes
 * with its length and capacity (as Redis' sds does).  cad_concatena grows
 * the capacity geometrically, so n appends cost amortised O(total length):
 * a string built from a million small appends grows linearly.  Every owned
 * string must come from this library; passing another pointer to a
 * function that takes a variable address is undefined.
 *
 * Narrow text is the process's ANSI code page on Windows and UTF-8 on
 * Linux; wide text is UTF-16 (qb_wchar).  Lengths are in code units.
 *
 * Bad input: a NULL text where a text is owed is reported through
 * error_interno (qbassert.h) with the location "quibstr"; the function then
 * treats it as the empty text (a copy of NULL is a new empty string), or
 * does nothing where it would change a variable.  Nothing is read through
 * a NULL pointer.
 *
 * Live counts: quibstr_num_cadenas_vivas and widestr_num_cadenas_vivas
 * give the number of owned strings not yet released in the whole process,
 * so tests can prove that a call released every temporary it made.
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
 * Amortised O(strlen(texto)). */
QB_API void cad_concatena(char **cadena, const char *texto);

/* A new owned empty string with room for capacidad bytes, for building a
 * result of known size without regrowth. */
QB_API char *cad_crea_vacia(uint32_t capacidad);

/* Appends the num bytes at texto (which need not be NUL-terminated and
 * must not hold a NUL among them) to the owned string in *cadena. */
QB_API void cad_concatena_n(char **cadena, const char *texto, uint32_t num);

/* A new owned string with the first num bytes of texto; a shorter texto is
 * copied whole. */
QB_API char *cad_subcadena_inicial(const char *texto, uint32_t num);

/* 1 when texto begins with inicio (every text begins with ""), else 0. */
QB_API qb_logico cad_es_subcadena_inicial(const char *texto, const char *inicio);

/* 1 when texto ends with final (every text ends with ""), else 0. */
QB_API qb_logico cad_es_subcadena_final(const char *texto, const char *final);

/* Removes final from the end of the owned string in *cadena when it ends
 * with it; otherwise leaves it as it is. */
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
 * ("A.h" < "a.h" < "b.h").  Returns <0, 0 or >0 as strcmp does; 0 only for
 * byte-equal texts. */
QB_API int cad_cadenas_compara(const char *a, const char *b);

/* Turns ASCII letters a-z of texto into capitals, in place. */
QB_API void cad_convertir_a_mayusculas(char *texto);

/* Length of texto in bytes. */
QB_API uint32_t cad_longitud_cadena(const char *texto);

/* A new owned string formatted as vsnprintf formats it. */
QB_API char *nousar_formatea(const char *formato, ...) QB_PRINTF(1, 2);

/* Splits texto at every occurrence of separador (a non-empty text; zundra
 * uses "\n").  *lista receives a new array of owned strings, the pieces in
 * order without the separators; the result is their number.  A text of n
 * separators gives n + 1 pieces: "" gives one empty piece, and a separator
 * at the very end gives an empty last piece.  Only a NULL texto or an
 * empty separador gives 0 pieces (reported), with *lista set to NULL.
 * Release with quibstr_destruyeListaCadenas. */
QB_API uint32_t quibstr_lista_de_subcadenas(const char *texto, const char *separador,
                                           char ***lista);

/* Releases an array made by quibstr_lista_de_subcadenas and its num
 * strings; *lista becomes NULL. */
QB_API void quibstr_destruyeListaCadenas(uint32_t num, char ***lista);

/* Releases the owned string in *cadena and sets *cadena to NULL.  A NULL
 * *cadena is reported (use quibstr_destruye_opcional where it may be). */
QB_API void quibstr_destruye(char **cadena);

/* As quibstr_destruye; does nothing when *cadena is NULL. */
QB_API void quibstr_destruye_opcional(char **cadena);

/* Number of owned narrow strings alive in the process. */
QB_API uint32_t quibstr_num_cadenas_vivas(void);

/* ---- wide strings (UTF-16) --------------------------------------------- */

/* A new owned wide string formatted as printf formats narrow text, with
 * these conversions: %s takes a wide string (NULL prints "(null)"), %hs a
 * narrow one, %c a wide character (int), %% a percent sign, and the
 * numeric conversions d i u x X o e E f g G p with their flags, width,
 * precision and length modifiers (hh h l ll z j t).  An unknown
 * conversion is copied as it stands.  Release with widestr_nousar_destruye. */
QB_API qb_wchar *copiaforu_nousar_formatea(const qb_wchar *formato, ...);

/* A new owned wide copy of texto. */
QB_API qb_wchar *widestr_copia(const qb_wchar *texto);

/* A new owned wide string of the first num units of texto (fewer when it
 * ends before). */
QB_API qb_wchar *widestr_copia_n(const qb_wchar *texto, uint32_t num);

/* Appends the num units at texto to the owned wide string in *cadena
 * (*cadena NULL starts a new one); amortised O(num). */
QB_API void widestr_concatena_n(qb_wchar **cadena, const qb_wchar *texto, uint32_t num);

/* Length of texto in 16-bit units. */
QB_API uint32_t widestr_longitud(const qb_wchar *texto);

/* 1 when both wide texts are equal unit for unit, else 0.  ubicacion and
 * linea name the caller in a report of a NULL text. */
QB_API qb_logico widestr_nousar_cadenas_iguales(const qb_wchar *a, const qb_wchar *b,
                                               const char *ubicacion, int linea);

/* Releases the owned wide string in *cadena and sets it to NULL; a NULL
 * *cadena is reported with the caller's location and line. */
QB_API void widestr_nousar_destruye(qb_wchar **cadena, const char *ubicacion, int linea);

/* As widestr_nousar_destruye; nothing when *cadena is NULL. */
QB_API void widestr_nousar_destruye_opcional(qb_wchar **cadena, const char *ubicacion,
                                             int linea);

/* Number of owned wide strings alive in the process. */
QB_API uint32_t widestr_num_cadenas_vivas(void);

QB_END_DECLS

#endif
