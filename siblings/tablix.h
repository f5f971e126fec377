/*
 * tablix.h - string lists and arrays of 2D points.
 *
 * ArrCADENA: an ordered list of owned narrow strings.  Every function that
 * takes a text stores a copy; getters lend the stored text, valid until
 * the list changes.  Indexes count from 0.  An index out of range, or a
 * NULL list or text, is reported through error_interno and the call does
 * nothing (getters give NULL, counts 0).
 *
 * ArrPunto2D: an ordered array of points of two doubles.  Generated code
 * calls arr_CreaPunto2D and arr_AppendPunto2D to rebuild arrays at run time.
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

/* A new empty list with room for reserva elements (0 for the default). */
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

/* A new list of copies of the elements, in order. */
QB_API ArrCADENA *arr_CopiaCADENA(const ArrCADENA *lista);

/* Sorts the list in place with compara (a stable merge sort). */
QB_API void arr_QSortCADENA(ArrCADENA *lista, arr_func_compara_cadenas compara);

/* Calls funcion(&element, datos) for each element in list order.
 * ubicacion and linea name the caller in reports. */
QB_API void nousar_RecorreCADENA(ArrCADENA *lista, arr_func_recorre_cadenas funcion,
                                 void *datos, const char *ubicacion, int linea);

/* Removes the element at indice. */
QB_API void arr_BorraCADENA(ArrCADENA *lista, uint32_t indice);

/* Releases the list in *lista and its strings; *lista becomes NULL.
 * Nothing when *lista is NULL. */
QB_API void arr_DestruyeCADENA(ArrCADENA **lista);

/* A new empty point array with room for reserva points. */
QB_API ArrPunto2D *arr_CreaPunto2D(uint32_t reserva);

/* Appends the point (x, y). */
QB_API void arr_AppendPunto2D(ArrPunto2D *array, double x, double y);

/* The number of points. */
QB_API uint32_t arr_NumElemsPunto2D(const ArrPunto2D *array);

/* Stores the coordinates of the point at indice in *x and *y. */
QB_API void arr_GetPunto2D(const ArrPunto2D *array, uint32_t indice, double *x, double *y);

/* Releases the array in *array; *array becomes NULL. */
QB_API void arr_DestruyePunto2D(ArrPunto2D **array);

/* Lists and point arrays alive in the process. */
QB_API uint32_t arr_num_listas_vivas(void);

QB_END_DECLS

#endif
