// fechas.cpp - quibdir's file dates: two-second ticks since 1980-01-01 UTC,
// their conversion to and from Unix seconds, and the dates of real files.
#include <cstdint>

#include "comprueba.h"
#include "guarda.h"
#include "quibdir.h"
#include "sistema.h"

namespace {

constexpr const char *kUbicacion = "quibdir";

// 1980-01-01 00:00:00 UTC in seconds since 1970-01-01 UTC.
constexpr int64_t kEpocaEnUnix = 315532800;
constexpr int64_t kSegundosPorTick = 2;

}  // namespace

extern "C" {

int32_t timefich_redondea_fecha(int32_t fecha) {
  // The tick is the precision of the DOS date-time fields, so every value
  // already is a date of that precision; see quibdir.h.
  return fecha;
}

int32_t timefich_fecha_de_time_t(int64_t segundos) {
  if (segundos < kEpocaEnUnix) return 0;
  int64_t ticks = (segundos - kEpocaEnUnix) / kSegundosPorTick;  // non-negative: floor
  if (ticks > INT32_MAX) return 0;
  return static_cast<int32_t>(ticks);
}

int64_t timefich_time_t_de_fecha(int32_t fecha) {
  return kEpocaEnUnix + kSegundosPorTick * static_cast<int64_t>(fecha);
}

}  // extern "C"

namespace {

// The system's side of a file's date: the time of its last write, in Unix
// seconds, read (segundos_de) or set (pon_segundos) through the system
// layer, the name read as every file sibling reads it; false when the
// name has no path or the file or folder cannot be reached.
bool segundos_de(const char *nombre, int64_t &segundos) {
  zundra_sistema::Ruta ruta;
  if (zundra_sistema::ruta_de_estrecho(nombre, ruta) != nullptr) return false;
  return zundra_sistema::metodos().fecha_de(ruta, &segundos);
}

bool pon_segundos(const char *nombre, int64_t segundos) {
  zundra_sistema::Ruta ruta;
  if (zundra_sistema::ruta_de_estrecho(nombre, ruta) != nullptr) return false;
  return zundra_sistema::metodos().pon_fecha(ruta, segundos);
}

}  // namespace

extern "C" {

int32_t timefich_fecha_de_fichero(const char *nombre) {
  if (!ZUNDRA_NO_NULO(kUbicacion, nombre)) return 0;
  return zundra_guarda::guarda<int32_t>(0, kUbicacion, __LINE__, [&] {
    int64_t segundos = 0;
    return segundos_de(nombre, segundos) ? timefich_fecha_de_time_t(segundos) : 0;
  });
}

qb_logico timefich_pon_fecha_de_fichero(const char *nombre, int32_t fecha) {
  if (!ZUNDRA_NO_NULO(kUbicacion, nombre)) return FALSO;
  if (fecha <= 0) return FALSO;
  int64_t segundos = timefich_time_t_de_fecha(fecha);
  return zundra_guarda::guarda(FALSO, kUbicacion, __LINE__,
                               [&] { return pon_segundos(nombre, segundos) ? CIERTO : FALSO; });
}

}  // extern "C"
