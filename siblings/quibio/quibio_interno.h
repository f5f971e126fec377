// quibio_interno.h - what the files of quibio share: the location of its own
// reports, the check macro, the narrow form of names for reports and the
// fault injection counters.
#ifndef QUIBIO_INTERNO_H
#define QUIBIO_INTERNO_H

#include <cstdint>
#include <string>

#include "comprueba.h"
#include "qbtipos.h"

namespace quibio {

// Location text of the reports about bad arguments to quibio itself.
constexpr const char *kUbicacion = "quibio";

// The steps that quibio_falla_en can make fail.
enum class Operacion { escritura, vaciado, renombrado, reserva, sin_anonimo };

// Counts one operation of the kind; true when this is the one that an
// injected fault asked to fail.
bool debe_fallar(Operacion op);

// Wide text in the narrow form of a report (UTF-8 on Linux, the ANSI code
// page on Windows).  NULL gives "(null)".
std::string a_estrecho(const qb_wchar *texto);

}  // namespace quibio

#endif
