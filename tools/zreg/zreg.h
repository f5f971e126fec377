// zreg.h - the record tool: shows a binary record as editable text,
// writes editable text as a binary record with the kinds of a binary
// record of the same shape, checks records, texts and frames, compares
// two records and gives a record's CRC-32, with no schema: the binary
// encoding carries every field's kind and name.
#ifndef ZREG_ZREG_H
#define ZREG_ZREG_H

#include <string>
#include <vector>

#include "fuentes.h"

namespace zreg {

// Runs the tool with the arguments after the program's name; what it
// writes goes to *e.salida and its messages to *e.errores.  The exit
// status.
int ejecuta(const std::vector<std::string> &argumentos, Entorno &e);

// The text of --help.
const char *ayuda();

}  // namespace zreg

#endif
