/*
 * qbtipos.h - the types shared by zundra and every sibling library.
 *
 * Boolean: a 16-bit signed integer, 1 (CIERTO) is true and 0 (FALSO) false.
 * Wide text: NUL-terminated UTF-16.  The code unit is wchar_t on Windows
 * (16 bits there) and char16_t elsewhere; a C compiler on Linux sees
 * uint16_t, which has the same size and representation, so C and C++
 * callers share one ABI.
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
#elif defined(__cplusplus)
typedef char16_t qb_wchar;
#else
typedef uint16_t qb_wchar;
#endif

/* Wide literal of the platform's 16-bit unit: QB_W("abc"). */
#if defined(_WIN32)
#define QB_W(s) L##s
#else
#define QB_W(s) u##s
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
