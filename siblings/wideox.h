/*
 * wideox.h - narrow to wide (UTF-16) text.
 *
 * On Windows the narrow text is read in the ANSI code page (CP_ACP) with
 * MultiByteToWideChar; on Linux it is read as UTF-8.  There a sequence is
 * a lead byte (C0..F7) and the continuation bytes (80..BF) that follow it,
 * up to the length the lead announces; every malformed sequence (a
 * truncated or overlong sequence, a surrogate code point, a code point
 * beyond U+10FFFF) becomes one U+FFFD, and so does each stray continuation
 * byte and each byte F8..FF by itself.  A malformed sequence never takes
 * an ASCII byte with it.  Nothing is read past the terminating NUL.
 */
#ifndef WIDEOX_H
#define WIDEOX_H

#include "qbtipos.h"

QB_BEGIN_DECLS

/* A new owned wide text (widestr_nousar_destruye_opcional) for texto;
 * NULL for NULL (not reported: callers pass optional texts). */
QB_API qb_wchar *utunicode_ANSI_a_UNICODE(const char *texto);

QB_END_DECLS

#endif
