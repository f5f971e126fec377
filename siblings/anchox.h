/*
 * anchox.h - wide (UTF-16) to narrow text.
 *
 * On Windows the narrow text is in the ANSI code page (CP_ACP), converted
 * with WideCharToMultiByte; a character without an ANSI form becomes the
 * code page's default character ("?").  On Linux the narrow text is UTF-8.
 * Malformed UTF-16 (a lone surrogate) becomes U+FFFD on Linux and the
 * default character on Windows; nothing is read past the terminating NUL.
 */
#ifndef ANCHOX_H
#define ANCHOX_H

#include "qbtipos.h"

QB_BEGIN_DECLS

/* A new owned narrow text (quibstr_destruye) for texto; NULL for NULL. */
QB_API char *unicode_a_salida_ANSI_tratando_error(const qb_wchar *texto);

QB_END_DECLS

#endif
