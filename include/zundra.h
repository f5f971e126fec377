/*
 * zundra.h - services for source-code generators.
 *
 * Generators call these functions to write fragments of generated C
 * through a text writer (quibtxt.h), to build texts for generated source,
 * to apply the rules about generated files, and to move their records
 * through files, memory files and sockets (fundix.h).  The library keeps
 * no state: every function works on its arguments alone.
 *
 * Ownership: a returned char * is a new string that the caller releases
 * with quibstr_destruye; a returned ArrCADENA * is released with
 * arr_DestruyeCADENA; a returned fichmem * with fichmem_destruye.  A
 * returned const pointer is a constant of the library, never released.
 * The caller's handles (writers, lists, memory files, sockets) and
 * records stay the caller's.
 *
 * Booleans are 16-bit (qb_logico); flags count as set only when they
 * equal 1 (CIERTO).  Narrow text is in the ANSI code page on Windows and
 * UTF-8 on Linux; wide text (the _u twins) is UTF-16.
 *
 * A violated precondition is reported through error_interno (qbassert.h)
 * with the check's text, the unit's location ("utilgen (ZUNDRA.DLL)" and
 * so on) and the source line; the function then ends without using the
 * bad argument.  The pages of docs/ (installed in share/doc/zundra/docs)
 * tell each family in full.
 *
 * zundra_version.h, included here, gives the version of these headers:
 * ZUNDRA_VERSION (a string such as "1.0.0") and ZUNDRA_VERSION_MAJOR,
 * _MINOR and _PATCH.
 */
#ifndef ZUNDRA_H
#define ZUNDRA_H

#include "zundra_version.h"
#include "qbtipos.h"
#include "quibtxt.h"
#include "tablix.h"
#include "quibio.h"
#include "fundix.h"

QB_BEGIN_DECLS

/* ---- marker texts and directive writers ------------------------------- */

/* The markers are texts and a comparison only: no writer places them and
 * nothing here reads them back.  Where a generated file carries them, and
 * what reads them, is the generator's convention (docs/directivas.md). */

/* The implement marker "Implementar!!!!" (constant). */
QB_API const char *utilgen_texto_implementar_tarsemo(void);
QB_API const qb_wchar *utilgen_texto_implementar_tarsemo_u(void);
/* 1 when texto is exactly the implement marker, else 0. */
QB_API qb_logico utilgen_es_texto_implementar_tarsemo(const char *texto);
QB_API qb_logico utilgen_es_texto_implementar_tarsemo_u(const qb_wchar *texto);
/* The exportable marker "Exportable:" (constant). */
QB_API const char *utilgen_marca_texto_exportable(void);
QB_API const qb_wchar *utilgen_marca_texto_exportable_u(void);

/* One directive or separator through the writer (wording: verbix.h). */
QB_API void utilgen_escribe_separacion_funciones(ctxt_escritor *h);
QB_API void utilgen_escribe_include(ctxt_escritor *h, const char *nombre_fichero);
QB_API void utilgen_escribe_include_con_ext(ctxt_escritor *h, const char *nombre_fichero,
                                            const char *extension);
QB_API void utilgen_escribe_pragma_version(ctxt_escritor *h, const char *version);
QB_API void utilgen_escribe_pragma_version_u(ctxt_escritor *h, const qb_wchar *version);
/* fichero may be NULL.  The values are handed on unchanged. */
QB_API void utilgen_escribe_pragma_acceso_fichero(ctxt_escritor *h, const char *fichero,
                                                  uint32_t valor);
QB_API void utilgen_escribe_pragma_acceso_fichero_u(ctxt_escritor *h, const qb_wchar *fichero,
                                                    uint32_t valor);
QB_API void utilgen_escribe_pragma_acceso_linea_fichero(ctxt_escritor *h, const char *fichero,
                                                        uint32_t valor1, uint32_t valor2);
QB_API void utilgen_escribe_pragma_acceso_linea_fichero_u(ctxt_escritor *h,
                                                          const qb_wchar *fichero,
                                                          uint32_t valor1, uint32_t valor2);
QB_API void utilgen_escribe_pragma_message(ctxt_escritor *h, const char *mensaje);
QB_API void utilgen_escribe_pragma_message_u(ctxt_escritor *h, const qb_wchar *mensaje);
QB_API void utilgen_escribe_error(ctxt_escritor *h, const char *texto);
QB_API void utilgen_escribe_error_u(ctxt_escritor *h, const qb_wchar *texto);
QB_API void utilgen_escribe_macro_dll(ctxt_escritor *h, const char *proyecto);

/* ---- macro, project and message-file names ------------------------------- */

/* The name of the directory that holds the file ("planos" for
 * "c:\obras\planos\x.c"). */
QB_API char *utilgen_proyecto_de_path(const char *ruta);
QB_API void utilgen_escribe_macro_dll_de_path_generado(ctxt_escritor *h, const char *ruta);
QB_API void utilgen_escribe_define_unsigned_long(ctxt_escritor *h, const char *nombre,
                                                 uint32_t valor);
/* "COMPILACION_EN_<PROYECTO>". */
QB_API char *utilgen_nombre_macro_compilacion_proyecto(const char *proyecto);
QB_API void utilgen_escribe_define_macro_mayusculas(ctxt_escritor *h, const char *nombre);
QB_API void utilgen_escribe_uso_macro_recurso_mayusculas(ctxt_escritor *h, const char *nombre);
/* The base name in capitals followed by "_TXT". */
QB_API char *utilgen_id_fichero_mensajes(const char *ruta);
QB_API void utilgen_escribe_msglocal_original(ctxt_escritor *h, uint32_t valor);
QB_API void utilgen_escribe_msg_original(ctxt_escritor *h, uint32_t valor1, uint32_t valor2);

/* ---- include lists -------------------------------------------------- */

QB_API ArrCADENA *utilgen_crea_includes_1(const char *nombre_fichero);
QB_API ArrCADENA *utilgen_crea_includes_2(const char *primero, const char *segundo);
/* Appends nombre + "." + extension. */
QB_API void utilgen_anyade_include(ArrCADENA *includes, const char *nombre,
                                   const char *extension);
/* Writes the list sorted, each name once, the entries of nombre_base
 * first (with escribe_includes2, the one with extension at the top). */
QB_API void utilgen_escribe_includes(ArrCADENA *includes, const char *nombre_base,
                                     ctxt_escritor *h);
QB_API void utilgen_escribe_includes2(ArrCADENA *includes, const char *nombre_base,
                                      const char *extension, ctxt_escritor *h);

/* ---- selector-generator function signatures ---------------------------- */

/* The 28-blank indentation of parameter lines (constant). */
QB_API const char *utilgen_indentacion_parametros_funciones(void);
/* One parameter line: the indentation, then "tipo nombre" (or nombre
 * alone when solo_nombres is 1), with no comma and no line feed.  A NULL
 * nombre, or a NULL tipo where it is written, is reported and written as
 * "". */
QB_API char *utilgen_linea_parametro_selecgen(const char *tipo, const char *nombre,
                                              qb_logico solo_nombres);
QB_API char *utilgen_cadena_datos_funcion_selecgen(
    qb_logico escribir_imagenes_existentes, qb_logico escribir_dwg2d_existentes,
    qb_logico escribir_dwg3d_existentes, qb_logico escribir_zona, qb_logico escribir_brbanco,
    qb_logico escribir_variables_nombre_texto, qb_logico escribir_graficas_bombas,
    qb_logico escribir_notas_sobre_imagen, qb_logico escribir_recurso_lista_documentos,
    qb_logico escribir_codigo_ficheros_pdf, qb_logico solo_nombres);
QB_API char *utilgen_cadena_todos_datos_funcion_selecgen(
    qb_logico escribir_imagenes_existentes, qb_logico escribir_dwg2d_existentes,
    qb_logico escribir_dwg3d_existentes, qb_logico escribir_selectores_existentes,
    qb_logico escribir_cache_selectores_auxiliares, qb_logico escribir_zona,
    qb_logico escribir_brbanco, qb_logico escribir_variables_nombre_variable,
    qb_logico escribir_variables_nombre_texto, qb_logico escribir_graficas_bombas,
    qb_logico escribir_notas_sobre_imagen, qb_logico escribir_recurso_lista_documentos,
    qb_logico escribir_codigo_ficheros_pdf, qb_logico solo_nombres);

/* ---- quoted string literals ------------------------------------------- */

/* A quoted text (its first and last characters double quotes) cut into
 * adjacent literals of at most 80 characters of its interior, one per
 * line, each line after the first led by indentacion (the first too when
 * indentar_primera_linea is 1); the wide form puts "L" before each
 * literal.  An input of at most 82 characters comes back unchanged.  An
 * input that does not begin or end with a double quote is reported and
 * treated as if it did; a NULL input is reported and treated as "". */
QB_API char *utilgen_cadena_entrecomillada_para_generacion_codigo(
    const char *cadena_entrecomillada, const char *indentacion, qb_logico indentar_primera_linea);
QB_API char *utilgen_cadena_unicode_entrecomillada_para_generacion_codigo(
    const char *cadena_entrecomillada, const char *indentacion, qb_logico indentar_primera_linea);
/* One literal per line of texto (split at every line feed), from the wide
 * quoting primitive when es_unicode is 1, else from the narrow one.  Each
 * line but the last is quoted with its line feed, so its literal ends in
 * the line-feed escape; literals are joined by a line feed and indentacion,
 * the first led by indentacion only when indentar_primera_linea is 1.  A
 * text of one line gives its bare literal, never indented.  Lines are
 * never cut by length, and a line feed at the very end gives an empty last
 * literal ("").  Only a NULL texto yields no line: that is reported
 * ("num_subcadenas > 0") and NULL is returned. */
QB_API char *utilgen_dame_lineas_entrecomilladas_para_generacion_codigo(
    const char *texto, const char *indentacion, qb_logico indentar_primera_linea,
    qb_logico es_unicode);

/* ---- point-array constructor ------------------------------------------ */

/* Writes the definition of a function nombre_funcion (static when
 * es_static is 1) that rebuilds the points of array with arr_CreaPunto2D
 * and arr_AppendPunto2D, through the generated code's CONSTRUCTOR macro.
 * Coordinates are written as "%g" writes them; a NaN is written
 * (0.0 / 0.0), an infinity (1e300 * 1e300) or (-1e300 * 1e300), so the
 * generated code compiles and holds the same value. */
QB_API void apt2dgen_escribe_definicion_c(ctxt_escritor *h, const char *nombre_funcion,
                                          qb_logico es_static, const ArrPunto2D *array);

/* ---- translation text-file extensions --------------------------------- */

/* Extensions are given without their dot ("plg") and compared with the
 * tables by nomsfich_misma_extension (quibdir.h: ASCII case ignored).
 * A numbered extension is two decimal digits and a lower-case "g" ("07g",
 * "12gx").  A NULL ext is compared like any extension (the sibling reports
 * each comparison) and reported as "(ext) != NULL" only where the numbered
 * rule is reached; the answer is then 0. */

/* 1 for a text-file extension without a translation step ("teg", "tlg",
 * "ttg", "tug", "tincluye", "tcritvalo", "tgg", "tsg"). */
QB_API qb_logico exttradu_es_ext_fichs_textos_sin_pto_traduccion(const char *ext);
/* 1 for a porextge text file: its own table of 42 extensions, the ones
 * without translation, or a numbered extension. */
QB_API qb_logico exttradu_es_ext_fichero_de_textos_porextge(const char *ext);
/* 1 for a porextge text file whose texts are translated. */
QB_API qb_logico exttradu_es_ext_fichero_de_textos_con_traducci_porextge(const char *ext);
/* 1 for a trgenera text file ("msg", "mtg", "mqg"); *es_generacion_servidor
 * receives 1 for "mtg" and "mqg", 0 in every other case.  A NULL
 * es_generacion_servidor is reported on entry; the answer is still given and
 * nothing is written. */
QB_API qb_logico exttradu_es_ext_fichero_de_textos_trgenera(const char *ext,
                                                           qb_logico *es_generacion_servidor);
/* 1 for a trgenera text file whose texts are translated ("mtg", "mqg"). */
QB_API qb_logico exttradu_es_ext_fichero_de_textos_con_traducci_trgenera(const char *ext);

/* ---- project of a generated file ------------------------------------- */

/* The project of a generated file, from its extension (new string, released
 * with quibstr_destruye): "_mater" or "_maqui" + the base name's first two
 * characters (fewer when shorter) + ".dli" for mtc/mth/mti/mtg and
 * mqc/mqh/mqi/mqg; "pliegos", "mensbase"; for "dxi", "qblincli" when the
 * base name begins with "efi", else "quibbloc".  "txc" and "txh" must not be
 * asked about: they are reported, then reported again as uncovered.  An
 * uncovered extension (or none) is reported with an empty expression text
 * and gives a new empty string. */
QB_API char *genpath_proyecto_fichero_generado(const char *nombre_fichero);

/* ---- dates (quibdir.h: two-second ticks since 1980) ------------------- */

/* timefich_redondea_fecha(fecha + 100 * num); a sum beyond INT32_MAX
 * saturates at INT32_MAX (the last date) instead of wrapping. */
QB_API int32_t fechagen_fecha_de_fichero_generado(int32_t fecha, uint16_t num);
/* fecha_generado_a_traducir as given when fecha_fichero_traducciones is -1
 * (no translations file); otherwise timefich_redondea_fecha of the sum of
 * the two dates each halved (truncated): the midpoint, one below it when
 * both are odd.  A date not greater than 0 (other than -1 for the second)
 * is reported ("fecha_generado_a_traducir > 0", "fecha_fichero_traducciones
 * > 0") and the calculation goes on with it. */
QB_API int32_t fechagen_fecha_de_fichero_traducido(int32_t fecha_generado_a_traducir,
                                                   int32_t fecha_fichero_traducciones);

/* ---- records ------------------------------------------------------------ */

/* A read callback registers the fields of a record it allocates and
 * returns it; a write callback registers the fields of its record. */
typedef void *(*fistruct_func_lee)(quibsave *contexto);
typedef void (*fistruct_func_graba)(void *estructura, quibsave *contexto);
typedef void (*fistruct_func_graba_con_extra)(void *estructura, void *extra,
                                              quibsave *contexto);

QB_API void *fistruct_nousar_lee(const char *nombre_fichero, qb_logico cerrar_al_final,
                                 fistruct_func_lee func_lee);
QB_API void *fistruct_nousar_lee_u(const qb_wchar *nombre_fichero, qb_logico cerrar_al_final,
                                   fistruct_func_lee func_lee);
QB_API void *fistruct_nousar_lee_texto_editable(const char *nombre_fichero,
                                                fistruct_func_lee func_lee);
QB_API void *fistruct_u_nousar_lee_texto_editable(const qb_wchar *nombre_fichero,
                                                  fistruct_func_lee func_lee);
QB_API void fistruct_nousar_graba(void *estructura, const char *nombre_fichero,
                                  fistruct_func_graba func_graba);
QB_API void fistruct_nousar_graba_u(void *estructura, const qb_wchar *nombre_fichero,
                                    fistruct_func_graba func_graba);
QB_API void fistruct_nousar_graba_texto_editable(void *estructura, const char *nombre_fichero,
                                                 fistruct_func_graba func_graba);
QB_API void fistruct_u_nousar_graba_texto_editable(void *estructura,
                                                   const qb_wchar *nombre_fichero,
                                                   fistruct_func_graba func_graba);

QB_API void *fistruct_nousar_lee_fichmem(const fichmem *fm, fistruct_func_lee func_lee);
QB_API void *fistruct_nousar_lee_de_socket(uint32_t sock, fistruct_func_lee func_lee);
QB_API fichmem *fistruct_nousar_graba_fichmem(void *estructura, fistruct_func_graba func_graba);
QB_API void fistruct_nousar_graba_en_socket(void *estructura, uint32_t sock,
                                            fistruct_func_graba func_graba);
QB_API qb_logico fistruct_nousar_son_iguales(void *estructura1, void *estructura2,
                                             fistruct_func_graba func_graba);
QB_API qb_logico fistruct_nousar_son_iguales_con_extra(void *estructura1, void *estructura2,
                                                       fistruct_func_graba_con_extra func,
                                                       void *extra);
QB_API uint32_t fistruct_nousar_calcula_crc32(void *estructura, fistruct_func_graba func_graba);

QB_END_DECLS

#endif
