// nombre_ruta.h - a file name read as a Windows path, as the file
// siblings (quibio, quibtxt and quibdir's file dates) hand it to the
// system: "\" and "/" both separate components on every platform, so a
// name that quibdir composes or splits names the same file on Linux and
// on Windows.  Header only: each sibling that opens files includes it.
#ifndef ZUNDRA_NOMBRE_RUTA_H
#define ZUNDRA_NOMBRE_RUTA_H

#include <string>

namespace zundra_ruta {

// True on Windows, the one system of the two with drives and "\\" as
// its own separator.
#if defined(_WIN32)
inline constexpr bool kWindows = true;
#else
inline constexpr bool kWindows = false;
#endif

// Checks a non-empty name and turns it, in place, into the path the
// system takes: on Linux every "\" becomes "/".  nullptr when the name
// names a file; else why it cannot, for the report:
//  - a name that ends in a separator (or is a bare drive, "c:") names a
//    folder, never a file, on either system;
//  - on Linux a drive prefix (an ASCII letter and ":", "c:\x") names
//    nothing: Linux has no drives, and reading "c:" as part of a file
//    name would open another file than the one the name composed.
template <class Caracter>
const char *a_sistema(std::basic_string<Caracter> &ruta) {
  auto separador = [](Caracter c) { return c == Caracter('/') || c == Caracter('\\'); };
  auto letra = [](Caracter c) {
    return (c >= Caracter('a') && c <= Caracter('z')) || (c >= Caracter('A') && c <= Caracter('Z'));
  };
  const bool unidad = ruta.size() >= 2 && letra(ruta[0]) && ruta[1] == Caracter(':');
  if (!kWindows && unidad) return "una unidad (\"c:\") no nombra nada en Linux";
  if (!ruta.empty() && (separador(ruta.back()) || (unidad && ruta.size() == 2))) {
    return "el nombre acaba en un separador: nombra una carpeta, no un fichero";
  }
  if (!kWindows) {
    for (Caracter &c : ruta) {
      if (c == Caracter('\\')) c = Caracter('/');
    }
  }
  return nullptr;
}

}  // namespace zundra_ruta

#endif
