/*
 * wideox.h - narrow to wide (UTF-16) text.
 *
 * Two readings of narrow text.  utunicode_ANSI_a_UNICODE reads the
 * system's narrow text; utunicode_UTF8_a_UNICODE reads UTF-8 on every
 * system, whatever the ANSI code page, so a program fed UTF-8 (a file, a
 * description, a table) gets the same wide text on Windows as on Linux.
 *
 * utunicode_ANSI_a_UNICODE: on Windows the narrow text is read in the ANSI code page (CP_ACP) with
 * MultiByteToWideChar; when that code page is UTF-8, and on Linux, it is
 * read as UTF-8.  There each maximal ill-formed subsequence becomes one
 * U+FFFD, as the Unicode Standard recommends: the longest run of bytes
 * that begins some well-formed sequence, or else the one byte.  So
 * E2 82 41 gives U+FFFD "A" (E2 82 could have begun U+20AC), while
 * F5 80 80 80 gives four U+FFFD (F5 begins nothing, each 80 is a lone
 * continuation byte), as do overlong forms (C0 AF: two), surrogates
 * (ED A0 80: three) and values past U+10FFFF (F4 90 80 80: four).  An
 * ASCII byte is never taken into a bad sequence.  utunicode_UTF8_a_UNICODE
 * applies this same rule on every system.  Nothing is read past the
 * terminating NUL.  Every sibling that turns narrow text into wide
 * text (copiaforu_nousar_formatea's %hs, verbix's wide literals) follows
 * the same rule.
 *
 * File names: the conversion is not lossless, so a narrow name that is
 * not valid UTF-8 cannot reach a Linux file through the wide form.  Such
 * a name is refused, never opened as another file: quibio refuses a name
 * that holds U+FFFD on Linux (quibio.h), so the narrow twins that convert
 * a name here and open it there (fistruct_nousar_lee, ..._graba) report
 * it and touch no file.
 */
#ifndef WIDEOX_H
#define WIDEOX_H

#include "qbtipos.h"

QB_BEGIN_DECLS

/* A new owned wide text (widestr_nousar_destruye_opcional) for texto;
 * NULL for NULL (not reported: callers pass optional texts). */
QB_API qb_wchar *utunicode_ANSI_a_UNICODE(const char *texto);

/* A new owned wide text (widestr_nousar_destruye_opcional) for the UTF-8
 * texto, on Windows as on Linux: each well-formed sequence gives its code
 * point (one unit, or a surrogate pair beyond U+FFFF), each maximal
 * ill-formed subsequence one U+FFFD (see above).  NULL for NULL (not
 * reported).  A text too long for an owned wide text, or no memory, is
 * reported (location "wideox") and gives NULL. */
QB_API qb_wchar *utunicode_UTF8_a_UNICODE(const char *texto);

QB_END_DECLS

#endif
