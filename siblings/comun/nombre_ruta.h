// nombre_ruta.h - a file name read as a Windows path, as the system
// layer (sistema.h, rutas.cpp) hands every file sibling's names to the
// system: "\" and "/" both separate components on every platform, so a
// name that quibdir composes or splits names the same file on Linux and
// on Windows.  Header only: the system layer includes it.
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

// Windows' reserved device names.  A component names the device when
// its part before the first "." or ":", less trailing spaces, is one of
// them in any case: "con", "NUL.txt", "Com1.tar.gz", "aux :x".  COM and
// LPT with the superscript digits 1, 2 and 3 are devices too.
struct Dispositivo {
  const char *nombre;  // in capitals, ASCII
  unsigned cifra;      // 0, or the superscript digit after COM or LPT (U+00B9, U+00B2, U+00B3)
  const char *motivo;  // the reason a report gives
};
inline constexpr Dispositivo kDispositivos[] = {
    {"CON", 0, "\"CON\" es un dispositivo de Windows, no un fichero"},
    {"PRN", 0, "\"PRN\" es un dispositivo de Windows, no un fichero"},
    {"AUX", 0, "\"AUX\" es un dispositivo de Windows, no un fichero"},
    {"NUL", 0, "\"NUL\" es un dispositivo de Windows, no un fichero"},
    {"COM1", 0, "\"COM1\" es un dispositivo de Windows, no un fichero"},
    {"COM2", 0, "\"COM2\" es un dispositivo de Windows, no un fichero"},
    {"COM3", 0, "\"COM3\" es un dispositivo de Windows, no un fichero"},
    {"COM4", 0, "\"COM4\" es un dispositivo de Windows, no un fichero"},
    {"COM5", 0, "\"COM5\" es un dispositivo de Windows, no un fichero"},
    {"COM6", 0, "\"COM6\" es un dispositivo de Windows, no un fichero"},
    {"COM7", 0, "\"COM7\" es un dispositivo de Windows, no un fichero"},
    {"COM8", 0, "\"COM8\" es un dispositivo de Windows, no un fichero"},
    {"COM9", 0, "\"COM9\" es un dispositivo de Windows, no un fichero"},
    {"LPT1", 0, "\"LPT1\" es un dispositivo de Windows, no un fichero"},
    {"LPT2", 0, "\"LPT2\" es un dispositivo de Windows, no un fichero"},
    {"LPT3", 0, "\"LPT3\" es un dispositivo de Windows, no un fichero"},
    {"LPT4", 0, "\"LPT4\" es un dispositivo de Windows, no un fichero"},
    {"LPT5", 0, "\"LPT5\" es un dispositivo de Windows, no un fichero"},
    {"LPT6", 0, "\"LPT6\" es un dispositivo de Windows, no un fichero"},
    {"LPT7", 0, "\"LPT7\" es un dispositivo de Windows, no un fichero"},
    {"LPT8", 0, "\"LPT8\" es un dispositivo de Windows, no un fichero"},
    {"LPT9", 0, "\"LPT9\" es un dispositivo de Windows, no un fichero"},
    {"COM", 0xB9, "\"COM\" con el superindice 1 es un dispositivo de Windows, no un fichero"},
    {"COM", 0xB2, "\"COM\" con el superindice 2 es un dispositivo de Windows, no un fichero"},
    {"COM", 0xB3, "\"COM\" con el superindice 3 es un dispositivo de Windows, no un fichero"},
    {"LPT", 0xB9, "\"LPT\" con el superindice 1 es un dispositivo de Windows, no un fichero"},
    {"LPT", 0xB2, "\"LPT\" con el superindice 2 es un dispositivo de Windows, no un fichero"},
    {"LPT", 0xB3, "\"LPT\" con el superindice 3 es un dispositivo de Windows, no un fichero"},
};

// The reason for the report when the component [ini, fin) of ruta is a
// device name, else nullptr.  The path's units: UTF-16 (a superscript
// digit is one unit) or UTF-8 (two bytes, C2 and the digit's low byte).
template <class Caracter>
const char *dispositivo_componente(const std::basic_string<Caracter> &ruta, size_t ini,
                                   size_t fin) {
  size_t base = ini;
  while (base < fin && ruta[base] != Caracter('.') && ruta[base] != Caracter(':')) ++base;
  while (base > ini && ruta[base - 1] == Caracter(' ')) --base;
  for (const Dispositivo &d : kDispositivos) {
    size_t i = ini;
    const char *n = d.nombre;
    while (*n != 0 && i < base) {
      unsigned c = static_cast<unsigned>(ruta[i]);
      if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
      if (c != static_cast<unsigned char>(*n)) break;
      ++i;
      ++n;
    }
    if (*n != 0) continue;
    if (d.cifra != 0) {
      if constexpr (sizeof(Caracter) == 1) {
        if (i + 2 == base && static_cast<unsigned char>(ruta[i]) == 0xC2 &&
            static_cast<unsigned char>(ruta[i + 1]) == d.cifra) {
          return d.motivo;
        }
      } else if (i + 1 == base && static_cast<unsigned>(ruta[i]) == d.cifra) {
        return d.motivo;
      }
    } else if (i == base) {
      return d.motivo;
    }
  }
  return nullptr;
}

// The reason for the report when any component of ruta is a device name,
// else nullptr.
template <class Caracter>
const char *dispositivo_en(const std::basic_string<Caracter> &ruta) {
  size_t ini = 0;
  for (size_t i = 0; i <= ruta.size(); ++i) {
    if (i == ruta.size() || ruta[i] == Caracter('/') || ruta[i] == Caracter('\\')) {
      if (const char *motivo = dispositivo_componente(ruta, ini, i)) return motivo;
      ini = i + 1;
    }
  }
  return nullptr;
}

// Checks a non-empty name and turns it, in place, into the path the
// system takes: on Linux every "\" becomes "/".  nullptr when the name
// names a file; else why it cannot, for the report:
//  - a name that ends in a separator (or is a bare drive, "c:") names a
//    folder, never a file, on either system;
//  - on Linux a drive prefix (an ASCII letter and ":", "c:\x") names
//    nothing: Linux has no drives, and reading "c:" as part of a file
//    name would open another file than the one the name composed;
//  - a component that is a Windows device name (dispositivo_en) names a
//    device on Windows, never a file; it is refused on Linux too, so that
//    a name means the same on both systems.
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
  if (const char *dispositivo = dispositivo_en(ruta)) return dispositivo;
  if (!kWindows) {
    for (Caracter &c : ruta) {
      if (c == Caracter('\\')) c = Caracter('/');
    }
  }
  return nullptr;
}

}  // namespace zundra_ruta

#endif
