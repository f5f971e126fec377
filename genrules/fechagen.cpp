// fechagen.cpp - the dates given to generated and translated files, in
// quibdir's date unit (two-second ticks since 1980), rounded by quibdir.
#include <cstdint>

#include "asercion.h"
#include "quibdir.h"
#include "ubicaciones.h"
#include "zundra.h"

namespace {

constexpr const char *kUbicacion = zundra::kUbicacionFechagen;

// Each unit of the count advances a generated file's date by this much.
constexpr int64_t kUnidadesPorCuenta = 100;

}  // namespace

extern "C" {

// The sum is computed in 64 bits: near the top of the range it would not
// fit in 32, and a date that overflowed would wrap to a negative value (an
// invalid date).  It saturates at the largest date instead.
int32_t fechagen_fecha_de_fichero_generado(int32_t fecha, uint16_t num) {
  int64_t suma = int64_t{fecha} + kUnidadesPorCuenta * int64_t{num};
  if (suma > INT32_MAX) suma = INT32_MAX;
  return timefich_redondea_fecha(static_cast<int32_t>(suma));
}

// The midpoint of the two dates, each halved before the sum so that it
// stays within 32 bits; -1 as the translations date means there is no
// translations file, and the generated file's date is kept as it is.
int32_t fechagen_fecha_de_fichero_traducido(int32_t fecha_generado_a_traducir,
                                            int32_t fecha_fichero_traducciones) {
  ZUNDRA_ASSERT(fecha_generado_a_traducir > 0);
  if (fecha_fichero_traducciones == -1) return fecha_generado_a_traducir;
  ZUNDRA_ASSERT(fecha_fichero_traducciones > 0);
  return timefich_redondea_fecha(fecha_generado_a_traducir / 2 + fecha_fichero_traducciones / 2);
}

}  // extern "C"
