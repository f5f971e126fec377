// soporte.h - what the tests share: captured reports, live counts, memory
// writers, wide-text helpers and the folder for generated C.
#ifndef ZUNDRA_TEST_SOPORTE_H
#define ZUNDRA_TEST_SOPORTE_H

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "qbtipos.h"
#include "quibtxt.h"
#include "vivos.h"  // the live counts: Vivos, vivos(), describe()

namespace prueba {

// One report received by error_interno.
struct Informe {
  std::string expresion;
  std::string ubicacion;
  int linea;
  std::string contextos;  // the open report contexts, as ambix describes them
};

// Installs a handler that records every report made while it lives (on
// any thread), and restores the previous handler when it ends.
class CapturaInformes {
 public:
  CapturaInformes();
  ~CapturaInformes();
  CapturaInformes(const CapturaInformes &) = delete;
  CapturaInformes &operator=(const CapturaInformes &) = delete;

  std::vector<Informe> informes() const;
  size_t cuantos() const;
  // The expression texts, in order.
  std::vector<std::string> expresiones() const;
  void limpia();
};

// Runs escribe with a new memory writer and gives back all it wrote.
std::string escribe_en_memoria(const std::function<void(ctxt_escritor *)> &escribe);

// Wide text from UTF-8 and back, by the shared reference conversions of
// oraculo_utf.h (each ill-formed UTF-8 subpart and each lone surrogate
// becomes U+FFFD); the units of a wide text as qb_wchar, and back.
std::u16string u16(const std::string &utf8);
std::string utf8(const std::u16string &texto);
const qb_wchar *wc(const std::u16string &texto);
std::u16string de_wc(const qb_wchar *texto);

// Takes an owned narrow string: copies it and releases it.
std::string toma(char *cadena);

// The folder under the working directory where a test leaves generated C
// for the compile checks (created if missing; emptied of old .c files
// the first time it is asked for in a run).  A program run from the top
// of the source tree stops here with a message instead.
std::string carpeta_generada(const std::string &area);

// Files seen directly, not through the siblings: the whole content of a
// file written (replaced) or read in binary ("" when it cannot be read),
// the names a folder holds (sorted), and a folder made anew, empty.  A
// name given as a narrow string is taken as a path.
void escribe_fichero(const std::filesystem::path &ruta, const std::string &contenido);
std::string lee_fichero(const std::filesystem::path &ruta);
std::vector<std::string> ficheros_en(const std::filesystem::path &carpeta);
std::filesystem::path carpeta_nueva(const std::filesystem::path &carpeta);

// A C array initialiser of the bytes of texto ("{0x41, 0x00}"), so that a
// generated program can compare what it holds with what it should hold.
std::string bytes_c(const std::string &texto);
std::string unidades_c(const std::u16string &texto);

}  // namespace prueba

#endif
