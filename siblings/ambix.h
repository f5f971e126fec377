/*
 * ambix.h - report contexts.
 *
 * A report context is a short description of what the thread is doing
 * ("Leyendo fichero datos.txt"), opened before a piece of work and closed
 * after it.  Each thread has its own stack of open contexts; error_interno
 * names them in its report.  The library keeps the caller's pointer while
 * the context is open, so the text must stay valid until it is closed.
 *
 * Closing takes the same pointer that opened the context, through the
 * function of the same kind (narrow or wide); when that pointer is open
 * more than once, the innermost one is closed.  Closing a context that is
 * not the innermost one closes it and every context opened inside it (they
 * were left open by mistake), and is reported (while they are still
 * listed); closing a pointer that is not open is reported and changes
 * nothing.  Opening or closing NULL is reported and changes nothing.
 *
 * A context can be put in error state (ambix_marca_error_contexto) by code
 * that meets bad input while it is open; the state is readable until the
 * context is closed.
 *
 * Reports use the location "ambix".  Descriptions are narrow text: wide
 * contexts are converted as anchox converts them (anchox.h).  The stack of
 * a thread is seen only by that thread; the first 16 levels need no
 * allocation, deeper ones use the heap.
 */
#ifndef AMBIX_H
#define AMBIX_H

#include "qbtipos.h"

QB_BEGIN_DECLS

/* Opens a context described by the narrow texto. */
QB_API void qbassert_dentroDeContexto(const char *texto);

/* Closes the context opened with the same texto pointer. */
QB_API void qbassert_fueraDeContexto(const char *texto);

/* Opens a context described by the wide texto. */
QB_API void contexto_dentroDeContexto_u(const qb_wchar *texto);

/* Closes the context opened with the same wide texto pointer. */
QB_API void contexto_fueraDeContexto_u(const qb_wchar *texto);

/* Number of contexts open on the calling thread. */
QB_API uint32_t ambix_num_contextos(void);

/* A new owned narrow text (release with quibstr_destruye) describing the
 * open context at indice (0 is the outermost); wide contexts are converted
 * to narrow text.  NULL, reported, when indice is out of range. */
QB_API char *ambix_texto_contexto(uint32_t indice);

/* A new owned text of all open contexts, outermost first, joined by
 * " > "; "" when none is open. */
QB_API char *ambix_describe_contextos(void);

/* Copies the same description into destino (capacidad bytes, always
 * NUL-terminated when capacidad > 0, cut short at a byte when it does not
 * fit) and returns its full length in bytes; destino may be NULL when
 * capacidad is 0, to measure.  Allocates nothing: error_interno calls it,
 * looking it up only when ambix is already loaded in the process. */
QB_API uint32_t ambix_copia_contextos(char *destino, uint32_t capacidad);

/* Marks the innermost open context as having met an error (nothing when
 * none is open), and 1 when the innermost is marked. */
QB_API void ambix_marca_error_contexto(void);
QB_API qb_logico ambix_contexto_en_error(void);

QB_END_DECLS

#endif
