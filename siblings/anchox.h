/*
 * anchox.h - wide (UTF-16) to narrow text.
 *
 * On Windows the narrow text is in the ANSI code page (CP_ACP), converted
 * with WideCharToMultiByte and WC_NO_BEST_FIT_CHARS: a character without
 * an exact ANSI form becomes the code page's default character ("?"),
 * never a look-alike (so no character turns into a quote or a backslash).
 * When the ANSI code page is UTF-8 the text is UTF-8.  On Linux the narrow
 * text is UTF-8.  Malformed UTF-16 (each lone surrogate: a high one not
 * followed by a low one, a low one not after a high one) becomes U+FFFD
 * where the text is UTF-8 and the default character with a real code
 * page; nothing is read past the terminating NUL.  Every sibling that
 * turns wide text into narrow text (ambix's contexts, quibio's reports)
 * follows the same rule.
 */
#ifndef ANCHOX_H
#define ANCHOX_H

#include "qbtipos.h"

QB_BEGIN_DECLS

/* A new owned narrow text (quibstr_destruye) for texto; NULL for NULL
 * (not reported: callers pass optional texts). */
QB_API char *unicode_a_salida_ANSI_tratando_error(const qb_wchar *texto);

/* Writes the same narrow form of texto into destino (capacidad bytes,
 * always NUL-terminated when capacidad > 0, cut short at a byte when it
 * does not fit) and returns its full length in bytes.  destino may be
 * NULL when capacidad is 0, to measure.  Allocates nothing.  A NULL texto
 * is reported and gives "" (0). */
QB_API uint32_t anchox_copia_ansi(const qb_wchar *texto, char *destino, uint32_t capacidad);

QB_END_DECLS

#endif
