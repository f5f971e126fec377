/*
 * quibdir.h - Windows file names and file dates, on every platform.
 *
 * File names are Windows paths wherever the library runs: "\" and "/"
 * both separate components, and a drive prefix (an ASCII letter and ":",
 * "c:") may lead the path.  The last component is what follows the last
 * separator (or the drive prefix): it is the file name, and it is "" for a
 * path that ends in a separator.  Its extension is what follows the last
 * "." of the file name (a name whose last dot is its first character,
 * ".profile", has no extension; "a." has the empty extension); the base
 * name is the file name without that dot and extension.  Nothing else of
 * the path is interpreted: "\\server\share\x.c" is the directory
 * "\\server\share\" and the file "x.c".  The file siblings read a name the same
 * way when they open, create, rename or remove a file (quibio, quibtxt,
 * the temporaries of a replacing write) and so do the file dates below:
 * on Linux "\" is a separator there too, so what cdir_makepath composes
 * opens where its parts say.
 *
 * Extensions are compared without regard to ASCII letter case, and a
 * leading dot on either side is ignored: "H", ".h" and "h" are the same
 * extension; "" is the same only as "" (or ".").  Bytes outside ASCII
 * compare exactly.
 *
 * Bad input: a NULL text where a name or extension is owed is reported
 * through error_interno (qbassert.h) with the location "quibdir" and a
 * line; the function then answers 0 (FALSO), "" (borrowed or owned, as its
 * result is) or 0 as a date.  Nothing is read through a NULL pointer.
 * Owned results are NULL only when memory runs out, which is reported
 * ("memoria agotada", location "quibdir"); a borrowed result is then "",
 * a date 0.
 *
 * Dates: a date is a signed 32-bit count of two-second ticks since
 * 1980-01-01 00:00:00 UTC (the FAT epoch).  Two seconds is the coarsest
 * modification-time precision among the file systems generated files land
 * on (FAT and the DOS date-time of ZIP archives), so every date is exact on
 * all of them, and the range reaches 2116-02-07 06:28:14 UTC (tick
 * 2147483647): every date of this century fits.  Valid dates are greater
 * than 0.  timefich_redondea_fecha rounds a date to the precision of the
 * DOS date-time fields, which is the tick itself: a valid date comes back
 * unchanged, and a value that is not a valid date (0 or negative) comes
 * back as it is.  (A unit of one second rounded to even seconds would give
 * the same precision but run out in 2048; the tick keeps the rounding
 * exact and the whole century representable.)  The conversions below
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
 * (valid while nombre is); when there is none, the pointer to nombre's
 * terminating NUL, so "" as well. */
QB_API const char *nomsfich_extension_fichero(const char *nombre);

/* The base name of nombre (no directory, no dot and extension), in a
 * buffer of the calling thread, valid until its next call on that thread
 * (and the thread's end).  nombre may point into that buffer. */
QB_API const char *nomsfich_nombre_base_fichero(const char *nombre);

/* ---- names that return owned texts (quibstr_destruye) --------------- */

/* The directory part of ruta, drive included, with its final separator
 * ("c:\obras\planos\" for "c:\obras\planos\x.c", "c:" for "c:x.c"); ""
 * when ruta has none. */
QB_API char *cdir_ruta_acceso_directorio_fichero(const char *ruta);

/* The last component of ruta ("x.c"). */
QB_API char *cdir_nombre_de_fichero_suprimiendo_path(const char *ruta);

/* The base name of ruta ("x"), writable. */
QB_API char *cdir_nombre_base_fichero(const char *ruta);

/* The extension of ruta without its dot ("c"); "" when there is none. */
QB_API char *cdir_extension_fichero(const char *ruta);

/* unidad + directorio + nombre + "." + extension, as _makepath composes
 * them: any part may be NULL or "" (left out then, no report); a drive
 * that does not end in ":" gets one, a directory without a final separator
 * ("\" or "/") gets "\", and the dot is added only when the extension
 * does not begin with one.  cdir_makepath(NULL, NULL, "x", "c") is "x.c". */
QB_API char *cdir_makepath(const char *unidad, const char *directorio, const char *nombre,
                           const char *extension);

/* ---- dates ----------------------------------------------------------- */

/* The date rounded to the DOS date-time precision (see above). */
QB_API int32_t timefich_redondea_fecha(int32_t fecha);

/* The date of a time in seconds since 1970-01-01 UTC, rounded down to the
 * tick; 0 (not a valid date) for a time before 1980-01-01 00:00:02 UTC or
 * after 2116-02-07 06:28:15 UTC. */
QB_API int32_t timefich_fecha_de_time_t(int64_t segundos);

/* The time in seconds since 1970-01-01 UTC of a date (exact for every
 * int32_t, 0 and negative values reaching back before 1980). */
QB_API int64_t timefich_time_t_de_fecha(int32_t fecha);

/* The modification date of the file (or directory) named nombre, rounded
 * down to the tick, or 0 when it cannot be read or lies outside the range.
 * nombre is read as quibio.h reads a file's name, the narrow form of the
 * system (the ANSI code page on Windows, UTF-8 on Linux) converted to
 * wide: "\" separates folders on Linux too, and a name that quibio
 * refuses (one that ends in a separator, on Linux one with a drive prefix
 * or whose bytes are not UTF-8, a Windows device name in any component)
 * gives 0 here, and 0 (nothing set) to timefich_pon_fecha_de_fichero. */
QB_API int32_t timefich_fecha_de_fichero(const char *nombre);

/* Sets the modification time of the file (or directory) named nombre to
 * fecha, leaving its access time as it is; 1 when done, 0 when the file
 * cannot be changed or fecha is not a valid date (0 or negative). */
QB_API qb_logico timefich_pon_fecha_de_fichero(const char *nombre, int32_t fecha);

QB_END_DECLS

#endif
