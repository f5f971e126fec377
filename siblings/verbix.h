/*
 * verbix.h - code-writing primitives: the wording of generated C.
 *
 * Each writing primitive takes the text writer first and writes only
 * through the writer functions it is given last: the line writer L
 * (writes a text and ends the line) and the inline writer I (writes a
 * text and leaves the line open).  Nothing is kept of any argument.
 *
 * Every line written is valid C99 that gcc and mingw gcc compile with
 * -std=c99 -Wall -Wextra -pedantic without a warning.  The exact wording
 * (shown with <...> for the arguments) is:
 *
 *   separacion_funciones   ""  "/" + 76 "*" + "/"  ""           (three lines, L)
 *   include                #include "<nombre>"                 (L)
 *                          #include <nombre> when nombre is written <...>
 *   include_con_ext        #include "<nombre>.<ext>"           (L; a dot
 *                          already leading ext is not doubled; an empty
 *                          ext or a lone "." gives the name alone; the
 *                          composed name is then written as by include)
 *   pragma_version         #if defined(_MSC_VER)               (L)
 *                          #pragma comment(user, <literal "version <version>">)
 *                                                              (I, I, L ")")
 *                          #endif                              (L)
 *   pragma_acceso_fichero  #if defined(_MSC_VER)
 *                          #pragma comment(user, <literal "acceso_fichero
 *                              <unidad> <fichero or -> <valor>">)
 *                          #endif                              (all L)
 *   pragma_acceso_linea_fichero
 *                          the same with "acceso_linea_fichero <unidad>
 *                              <fichero or -> <valor1> <valor2>"
 *   pragma_message         #pragma message(<literal of mensaje>)   (L)
 *   error                  #error <literal of texto>           (L)
 *   macro_dll              DLL_<PROYECTO>                      (I)
 *   define_unsigned_long   #define <nombre> <valor>UL          (I "#define ", L)
 *   define_macro_mayusculas
 *                          #define <NOMBRE>                    (I "#define ", L)
 *   uso_macro_recurso_mayusculas
 *                          RECURSO(<NOMBRE>)                   (L)
 *   msglocal_original      MSGLOCAL_ORIGINAL(<valor>U)         (I)
 *   msg_original           MSG_ORIGINAL(<valor1>U, <valor2>U)  (I)
 *
 * The pragmas are guarded by _MSC_VER because gcc warns about a pragma
 * comment it does not know; gcc shows a pragma message as a note, not a
 * warning.  clang compiles every line too, but warns on each pragma
 * message (-W#pragma-messages, which -Werror leaves a warning and
 * -Wno-#pragma-messages silences).
 *
 * <PROYECTO> and <NOMBRE> are the name with ASCII letters in capitals and
 * every byte that cannot stand in a C identifier (anything but ASCII
 * letters, digits and "_") replaced by "_"; a name that would begin with a
 * digit gets a leading "_" (so "9 vidas" gives DLL__9_VIDAS).  A macro name
 * given to define_unsigned_long is treated the same way (its case is
 * kept).  A name that #define cannot take is reported and nothing is
 * written: an empty one, "defined", and every name the language reserves
 * for the compiler (beginning with "__", or "_" and a capital letter),
 * which covers every macro gcc and mingw gcc predefine (redefining one
 * warns).  Values are written in decimal.
 * Include names: a backslash is written as "/", which every compiler
 * reads as a directory separator.  A name that is empty (or "<>"), holds
 * a double quote or a control character (below 0x20, or 0x7F), holds (for
 * <...> names) a ">" inside, or would hold a trigraph once written ("??"
 * and one of = ( / ) ' < ! > -, which the compiler replaces and a header
 * name cannot escape) cannot be written as an include line: it is
 * reported and nothing is written.  Bytes from 0x80 up are written as
 * they are (the name is in the code page of the file system).
 * The version, access and message texts are quoted with the narrow
 * quoting primitive below, so any text gives a valid literal.
 * A NULL handle or writer is reported and nothing is written; so is any
 * other NULL text but the access pragmas' fichero and unidad_red.
 *
 * Quoting primitives.  utilagco_dame_cadena_entrecomillada gives a narrow
 * literal of pure ASCII that compiles to exactly the bytes of its input:
 * " and \ are escaped with a backslash, \a \b \f \n \r \t \v are written
 * so, every other byte below 0x20, 0x7F and every byte from 0x80 up is a
 * three-digit octal escape (\ooo, so a following digit cannot join it),
 * and a "?" that follows a "?" is written "\?" so that no trigraph can
 * form.  utilagco_dame_cadena_u_entrecomillada gives the same as a wide
 * literal L"...": the input is read as narrow text (wideox.h), printable
 * ASCII and the seven lettered control characters are written as above,
 * other characters below U+00A0 are three-digit octal escapes (C forbids
 * universal character names there), and every character from U+00A0 up
 * is a universal character name in capital hex digits (\uXXXX, or
 * \UXXXXXXXX for a surrogate pair, i.e. beyond U+FFFF); a lone surrogate,
 * which no universal character name may name, is written \uFFFD.  No hex
 * escape is used, since one would swallow a following hex digit.
 * utilagco_dame_cadena_u_entrecomillada_de_ancho gives the same wide
 * literal for wide (UTF-16) text, taken as it is: no code page is
 * involved, so text converted from UTF-8 (utunicode_UTF8_a_UNICODE,
 * wideox.h) gives the same literal on Windows as on Linux.  All three
 * results are owned strings (quibstr_destruye), built in time linear in
 * the text.  A NULL text is reported and quoted as the empty text.  When
 * the literal cannot be had (memory, or longer than a string may be) the
 * result is NULL, reported by quibstr; never part of a literal.
 */
#ifndef VERBIX_H
#define VERBIX_H

#include "qbtipos.h"
#include "quibtxt.h"

QB_BEGIN_DECLS

QB_API void utilagco_escribe_separacion_funciones(ctxt_escritor *h, ctxt_func_escribe linea);

QB_API void utilagco_escribe_include(ctxt_escritor *h, const char *nombre_fichero,
                                     ctxt_func_escribe linea);

QB_API void utilagco_escribe_include_con_ext(ctxt_escritor *h, const char *nombre,
                                             const char *extension, ctxt_func_escribe linea);

QB_API void utilagco_escribe_pragma_version(ctxt_escritor *h, const char *version,
                                            ctxt_func_escribe linea, ctxt_func_escribe en_linea);

/* fichero may be NULL ("-" is written); unidad_red NULL is written "-". */
QB_API void utilagco_escribe_pragma_acceso_fichero(ctxt_escritor *h, const char *fichero,
                                                   uint32_t valor, const char *unidad_red,
                                                   ctxt_func_escribe linea);

QB_API void utilagco_escribe_pragma_acceso_linea_fichero(ctxt_escritor *h, const char *fichero,
                                                         uint32_t valor1, uint32_t valor2,
                                                         const char *unidad_red,
                                                         ctxt_func_escribe linea);

QB_API void utilagco_escribe_pragma_message(ctxt_escritor *h, const char *mensaje,
                                            ctxt_func_escribe linea);

QB_API void utilagco_escribe_error(ctxt_escritor *h, const char *texto, ctxt_func_escribe linea);

QB_API void utilagco_escribe_macro_dll(ctxt_escritor *h, const char *proyecto,
                                       ctxt_func_escribe en_linea);

QB_API void utilagco_escribe_define_unsigned_long(ctxt_escritor *h, const char *nombre,
                                                  uint32_t valor, ctxt_func_escribe linea,
                                                  ctxt_func_escribe en_linea);

QB_API void utilagco_escribe_define_macro_mayusculas(ctxt_escritor *h, const char *nombre,
                                                     ctxt_func_escribe linea,
                                                     ctxt_func_escribe en_linea);

QB_API void utilagco_escribe_uso_macro_recurso_mayusculas(ctxt_escritor *h, const char *nombre,
                                                          ctxt_func_escribe linea);

QB_API void utilagco_escribe_msglocal_original(ctxt_escritor *h, uint32_t valor,
                                               ctxt_func_escribe en_linea);

QB_API void utilagco_escribe_msg_original(ctxt_escritor *h, uint32_t valor1, uint32_t valor2,
                                          ctxt_func_escribe en_linea);

/* A new owned, writable lower-case name: primera, "_", segunda (the "_"
 * is left out when primera is empty or ends in "_", or segunda is empty or
 * begins with "_").  ASCII letters are lowered; nothing else changes.  A
 * NULL part is reported and taken as empty. */
QB_API char *utilagco_nombre_compuesto_en_minusculas(const char *primera, const char *segunda);

/* A new owned narrow string literal for texto (see above). */
QB_API char *utilagco_dame_cadena_entrecomillada(const char *texto);

/* A new owned wide string literal L"..." for the narrow texto. */
QB_API char *utilagco_dame_cadena_u_entrecomillada(const char *texto);

/* A new owned wide string literal L"..." for the wide (UTF-16) texto,
 * NUL-terminated (see above). */
QB_API char *utilagco_dame_cadena_u_entrecomillada_de_ancho(const qb_wchar *texto);

QB_END_DECLS

#endif
