/*
 * quibdir.h - Windows file names and file dates, on every platform.
 *
 * File names are Windows paths wherever the library runs: "\" and "/"
 * both separate components, and a drive prefix ("c:") may lead the path.
 * The last component is the file name; its extension is what follows the
 * last "." of the file name (a name whose only dot leads it, ".profile",
 * has no extension); the base name is the file name without the dot and
 * extension.
 *
 * Extensions are compared without regard to ASCII letter case, and a
 * leading dot on either side is ignored: "H", ".h" and "h" are the same
 * extension; "" is the same only as "" (or ".").
 *
 * Dates: a date is a signed 32-bit count of two-second ticks since
 * 1980-01-01 00:00:00 UTC (the FAT epoch).  Two seconds is the coarsest
 * modification-time precision among the file systems generated files land
 * on (FAT and the DOS date-time of ZIP archives), so every date is exact on
 * all of them, and the range reaches 2116-02-20: every date of this
 * century fits.  Valid dates are greater than 0.  timefich_redondea_fecha
 * rounds a date to the precision of the DOS date-time fields, which is the
 * tick itself: a valid date comes back unchanged, and a value that is not
 * a valid date (0 or negative) comes back as it is.  The conversions below
 * stamp real files with these dates.
 */
#ifndef QUIBDIR_H
#define QUIBDIR_H

#include "qbtipos.h"

QB_BEGIN_DECLS

/* ---- names that return borrowed texts ------------------------------- */

/* 1 when ext1 and ext2 name the same extension (rule above), else 0. */
QB_API qb_logico nomsfich_misma_extension(const char *ext1, const char *ext2);

/* The extension of nombre, without its dot: a pointer into nombre itself
 * (valid while nombre is); "" when there is none. */
QB_API const char *nomsfich_extension_fichero(const char *nombre);

/* The base name of nombre (no directory, no dot and extension), in a
 * buffer of the calling thread, valid until its next call on that thread. */
QB_API const char *nomsfich_nombre_base_fichero(const char *nombre);

/* ---- names that return owned texts (quibstr_destruye) --------------- */

/* The directory part of ruta, drive included, with its final separator
 * ("c:\obras\planos\" for "c:\obras\planos\x.c"); "" when ruta has none. */
QB_API char *cdir_ruta_acceso_directorio_fichero(const char *ruta);

/* The last component of ruta ("x.c"). */
QB_API char *cdir_nombre_de_fichero_suprimiendo_path(const char *ruta);

/* The base name of ruta ("x"), writable. */
QB_API char *cdir_nombre_base_fichero(const char *ruta);

/* The extension of ruta without its dot ("c"); "" when there is none. */
QB_API char *cdir_extension_fichero(const char *ruta);

/* unidad + directorio + nombre + "." + extension, as _makepath composes
 * them: any part may be NULL or ""; a drive letter gets its ":", a
 * directory without a final separator gets "\", and the dot is added only
 * when the extension has none. */
QB_API char *cdir_makepath(const char *unidad, const char *directorio, const char *nombre,
                           const char *extension);

/* ---- dates ----------------------------------------------------------- */

/* The date rounded to the DOS date-time precision (see above). */
QB_API int32_t timefich_redondea_fecha(int32_t fecha);

/* The date of a time in seconds since 1970-01-01 UTC, rounded down to the
 * tick; 0 (not a valid date) for a time before 1980 or after 2116-02-20. */
QB_API int32_t timefich_fecha_de_time_t(int64_t segundos);

/* The time in seconds since 1970-01-01 UTC of a date. */
QB_API int64_t timefich_time_t_de_fecha(int32_t fecha);

/* The modification date of the file named nombre (narrow), or 0 when it
 * cannot be read. */
QB_API int32_t timefich_fecha_de_fichero(const char *nombre);

/* Sets the modification time of the file named nombre to fecha; 1 when
 * done. */
QB_API qb_logico timefich_pon_fecha_de_fichero(const char *nombre, int32_t fecha);

QB_END_DECLS

#endif
