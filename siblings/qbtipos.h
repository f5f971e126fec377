/*
 * qbtipos.h - the types shared by zundra and every sibling library.
 *
 * Boolean: a 16-bit signed integer, 1 (CIERTO) is true and 0 (FALSO) false.
 * Wide text: NUL-terminated UTF-16.  The code unit is wchar_t on Windows
 * (16 bits there) and char16_t elsewhere; C, and C++ before C++11, on
 * Linux see uint16_t, which has the same size and representation, so C and
 * C++ callers share one ABI.
 *
 * QB_API marks a public function of a library (see below).  All public
 * functions are plain C with the cdecl calling convention.
 */
#ifndef QBTIPOS_H
#define QBTIPOS_H

#include <stddef.h>
#include <stdint.h>

typedef int16_t qb_logico;

#define CIERTO ((qb_logico)1)
#define FALSO ((qb_logico)0)

#if defined(_WIN32)
typedef wchar_t qb_wchar;
#elif defined(__cplusplus) && __cplusplus >= 201103L
typedef char16_t qb_wchar;
#else
typedef uint16_t qb_wchar;
#endif

/* QB_W("abc"): a string literal of qb_wchar units, in the language modes
 * that have one; QB_W_DISPONIBLE is 1 in those, 0 in the others:
 *  - Windows, every mode: L"abc" (wchar_t is the 16-bit unit there);
 *  - elsewhere, C11 and later, C++11 and later, and gcc's gnu99: u"abc";
 *  - C89, C99 (and clang's gnu99) and C++98 off Windows have no 16-bit
 *    literal.  There QB_W stays defined, and a use of it does not compile:
 *    the compiler reports the undeclared identifier QB_W_necesita_C11_o_Cxx11
 *    at the use.  (Left undefined, QB_W("abc") would pass in C89 as a call
 *    of an undeclared function and fail only at link time.)
 * Code meant for every mode tests #if QB_W_DISPONIBLE. */
#if defined(_WIN32)
#define QB_W_DISPONIBLE 1
#elif defined(__cplusplus)
#if __cplusplus >= 201103L
#define QB_W_DISPONIBLE 1
#else
#define QB_W_DISPONIBLE 0
#endif
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define QB_W_DISPONIBLE 1
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L && defined(__GNUC__) && \
    !defined(__clang__) && !defined(__STRICT_ANSI__)
#define QB_W_DISPONIBLE 1
#else
#define QB_W_DISPONIBLE 0
#endif

#if QB_W_DISPONIBLE && defined(_WIN32)
#define QB_W(s) L##s
#elif QB_W_DISPONIBLE
#define QB_W(s) u##s
#else
#define QB_W(s) (QB_W_necesita_C11_o_Cxx11)
#endif

/* On Windows each library's .def file is its export list, so declarations
 * carry no attribute; on Linux the libraries build with hidden visibility
 * and QB_API makes the public functions visible. */
#if defined(_WIN32)
#define QB_API
#else
#define QB_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#define QB_EXTERN_C extern "C"
#define QB_BEGIN_DECLS extern "C" {
#define QB_END_DECLS }
#else
#define QB_EXTERN_C
#define QB_BEGIN_DECLS
#define QB_END_DECLS
#endif

/* printf-style format checking where the compiler has it.  The libraries
 * format with the C99 printf of their runtime (mingw-w64's own on
 * Windows, not msvcrt's), so mingw's gcc checks against gnu_printf;
 * clang has no gnu_printf and checks C99 printf on every target. */
#if defined(__MINGW32__) && !defined(__clang__)
#define QB_PRINTF(f, a) __attribute__((format(gnu_printf, f, a)))
#elif defined(__GNUC__)
#define QB_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define QB_PRINTF(f, a)
#endif

#endif
