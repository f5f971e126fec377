/*
 * tablix.h - string lists and arrays of 2D points.
 *
 * ArrCADENA: an ordered list of owned narrow strings.  Every function that
 * takes a text stores a copy (a quibstr string, so it shows in
 * quibstr_num_cadenas_vivas); getters lend the stored text, valid until
 * the list changes.  A text lent by the list may be given back to it
 * (arr_AppendCADENA(l, arr_GetCADENA(l, 0))).  Indexes count from 0.  An
 * index out of range, or a NULL list or text, is reported through
 * error_interno with the location "tablix" and the line, and the call does
 * nothing (getters give NULL, counts 0), except where a function says
 * otherwise.  Storage grows by doubling, so n appends cost amortised O(n).
 *
 * ArrPunto2D: an ordered array of points of two doubles, stored exactly.
 * Generated code calls arr_CreaPunto2D and arr_AppendPunto2D to rebuild
 * arrays at run time.
 *
 * Each handle carries a tag, checked by every call: a handle of the wrong
 * kind is reported rather than used (a handle already destroyed is
 * undefined, though the tag often catches it).  When memory runs out the
 * fault is reported and the call changes nothing; a list or array created
 * without room for its reserva starts empty and grows on demand.
 *
 * Live count: arr_num_listas_vivas counts the lists and point arrays not
 * yet destroyed.
 */
#ifndef TABLIX_H
#define TABLIX_H

#include "qbtipos.h"

QB_BEGIN_DECLS

typedef struct ArrCADENA ArrCADENA;
typedef struct ArrPunto2D ArrPunto2D;

/* A comparison for sorting: <0, 0 or >0 as strcmp (cad_cadenas_compara). */
typedef int (*arr_func_compara_cadenas)(const char *a, const char *b);

/* Called once per element by nousar_RecorreCADENA with the address of the
 * element's text and the caller's data. */
typedef void (*arr_func_recorre_cadenas)(const char **elemento, void *datos);

/* A new empty list with room for reserva elements (0 for the default,
 * 8). */
QB_API ArrCADENA *arr_CreaCADENA(uint32_t reserva);

/* Appends a copy of texto. */
QB_API void arr_AppendCADENA(ArrCADENA *lista, const char *texto);

/* Inserts a copy of texto before index indice (0 is the front, the count
 * appends). */
QB_API void arr_InsertarCADENA(ArrCADENA *lista, uint32_t indice, const char *texto);

/* The element at indice (borrowed). */
QB_API const char *arr_GetCADENA(const ArrCADENA *lista, uint32_t indice);

/* The number of elements. */
QB_API uint32_t arr_NumElemsCADENA(const ArrCADENA *lista);

/* A new list of copies of the elements, in order.  A NULL list is
 * reported and gives a new empty list.  When memory runs out the fault is
 * reported and the call gives NULL (never a shorter copy). */
QB_API ArrCADENA *arr_CopiaCADENA(const ArrCADENA *lista);

/* Sorts the list in place with compara: a stable merge sort (elements
 * that compare equal keep their order), with insertion sort for runs of up
 * to 16.  It makes O(n log n) calls of compara (about n log2 n), and few
 * more than n on a list already sorted.  A compara that is no order at all
 * leaves the elements in some order, each exactly once. */
QB_API void arr_QSortCADENA(ArrCADENA *lista, arr_func_compara_cadenas compara);

/* Calls funcion(&element, datos) for each element in list order.  The
 * address given is that of a copy of the element's pointer: what funcion
 * stores there does not change the list.  The count is read again before
 * each call, so a funcion that removes elements ends the walk at the new
 * end.  ubicacion and linea name the caller in the reports of a NULL list
 * or funcion. */
QB_API void nousar_RecorreCADENA(ArrCADENA *lista, arr_func_recorre_cadenas funcion, void *datos,
                                 const char *ubicacion, int linea);

/* Removes the element at indice and releases its string. */
QB_API void arr_BorraCADENA(ArrCADENA *lista, uint32_t indice);

/* Releases the list in *lista and its strings; *lista becomes NULL.
 * Nothing when *lista is NULL. */
QB_API void arr_DestruyeCADENA(ArrCADENA **lista);

/* A new empty point array with room for reserva points (0 for the
 * default, 8). */
QB_API ArrPunto2D *arr_CreaPunto2D(uint32_t reserva);

/* Appends the point (x, y). */
QB_API void arr_AppendPunto2D(ArrPunto2D *array, double x, double y);

/* The number of points. */
QB_API uint32_t arr_NumElemsPunto2D(const ArrPunto2D *array);

/* Stores the coordinates of the point at indice in *x and *y.  An index
 * out of range or a NULL array is reported and stores 0.0 in both; a NULL
 * x or y is reported and the other coordinate is still stored. */
QB_API void arr_GetPunto2D(const ArrPunto2D *array, uint32_t indice, double *x, double *y);

/* Releases the array in *array; *array becomes NULL.  Nothing when
 * *array is NULL. */
QB_API void arr_DestruyePunto2D(ArrPunto2D **array);

/* Lists and point arrays alive in the process. */
QB_API uint32_t arr_num_listas_vivas(void);

QB_END_DECLS

#endif
