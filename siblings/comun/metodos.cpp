// metodos.cpp - the table of methods through which this library reaches
// the system: the system's own (del_sistema(), from the file of the
// target's system) until a test changes an entry.
#include "sistema.h"

namespace zundra_sistema {

Metodos &metodos() {
  // Made on the first call, so that it never precedes the system's table.
  static Metodos actuales = del_sistema();
  return actuales;
}

}  // namespace zundra_sistema
