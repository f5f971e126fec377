/*
 * wideox.h - narrow to wide (UTF-16) text.
 *
 * On Windows the narrow text is read in the ANSI code page (CP_ACP) with
 * MultiByteToWideChar; on Linux it is read as UTF-8, and every malformed
 * sequence (a stray continuation byte, a truncated or overlong sequence, a
 * surrogate code point) becomes one U+FFFD.  Nothing is read past the
 * terminating NUL.
 */
#ifndef WIDEOX_H
#define WIDEOX_H

#include "qbtipos.h"

QB_BEGIN_DECLS

/* A new owned wide text (widestr_nousar_destruye_opcional) for texto;
 * NULL for NULL. */
QB_API qb_wchar *utunicode_ANSI_a_UNICODE(const char *texto);

QB_END_DECLS

#endif
