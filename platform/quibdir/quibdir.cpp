// Placeholder definitions, replaced by the real implementation.
#include "quibdir.h"
#pragma GCC diagnostic ignored "-Wunused-parameter"
extern "C" {
// Empty braces value-initialise the result, so neither argument is read and even two equal
// extensions give the zero qb_logico.
qb_logico nomsfich_misma_extension(const char *ext1, const char *ext2) { return {}; }
// A null pointer, not the "" that nombres.cpp returns when there is no extension, so the result
// can't be read as text.
const char * nomsfich_extension_fichero(const char *nombre) { return {}; }
const char * nomsfich_nombre_base_fichero(const char *nombre) { return {}; }
char * cdir_ruta_acceso_directorio_fichero(const char *ruta) { return {}; }
char * cdir_nombre_de_fichero_suprimiendo_path(const char *ruta) { return {}; }
char * cdir_nombre_base_fichero(const char *ruta) { return {}; }
char * cdir_extension_fichero(const char *ruta) { return {}; }
char * cdir_makepath(const char *unidad, const char *directorio, const char *nombre, const char *extension) { return {}; }
int32_t timefich_redondea_fecha(int32_t fecha) { return {}; }
int32_t timefich_fecha_de_time_t(int64_t segundos) { return {}; }
// Gives 0 whatever the date, while fechas.cpp turns tick 0 into 315532800 and tick 1 into
// 315532802.
int64_t timefich_time_t_de_fecha(int32_t fecha) { return {}; }
int32_t timefich_fecha_de_fichero(const char *nombre) { return {}; }
// Leaves the file's date untouched.
qb_logico timefich_pon_fecha_de_fichero(const char *nombre, int32_t fecha) { return {}; }
}
