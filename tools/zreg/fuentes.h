// fuentes.h - the files the tool reads: a named file or standard input
// ("-"), told apart as a binary record, editable text or a socket frame
// holding either, and read through the library's own readers.
#ifndef ZREG_FUENTES_H
#define ZREG_FUENTES_H

#include <functional>
#include <string>

#include "fundix.h"

namespace zreg {

// Exit statuses.
inline constexpr int kBien = 0;        // done; the records are equal
inline constexpr int kDistintos = 1;   // compara: the records differ
inline constexpr int kRechazado = 2;   // a record, text or frame refused (the report says why)
inline constexpr int kSinFichero = 3;  // a file could not be read or written
inline constexpr int kUso = 64;        // a wrong command line

enum class Forma { binaria, texto };

struct Fuente {
  std::string nombre;  // as given ("-": standard input)
  std::string bytes;   // the whole input
  bool trama = false;  // a socket frame: contenido is its content
  std::string contenido;
  Forma forma = Forma::texto;  // of the record (the frame's content)
};

// What the tool's run can read and where its reports go.
struct Entorno {
  std::function<bool(const std::string &nombre, std::string *bytes)> lee_fichero;
  std::function<std::string()> lee_entrada;  // standard input, whole
  std::function<bool(const std::string &nombre, const std::string &bytes)> escribe_fichero;
  std::string *salida;
  std::string *errores;
};

// Reads the input named nombre: kBien, or kSinFichero (after a message)
// when it cannot be read.  A frame is checked here (magic, length, CRC-32,
// nothing after it): kRechazado after a message when it is bad.  forzada, when given, is the
// record's encoding; else a record is binary when one of its first 16
// bytes is 0 or it begins with "QBSV" followed by a byte that no text
// record has there (not a blank, '=' or a name's byte), and text
// otherwise.  Likewise a frame begins with "QBFM".
int carga(Entorno &e, const std::string &nombre, const Forma *forzada, Fuente *f);

// Reads the record of f through a reading context of its encoding and
// gives the context to lector: a named regular file that is no frame through
// fistruct_nousar_lee (closing at the end) or
// fistruct_nousar_lee_texto_editable, as a program reads it; standard
// input and a frame's content through a memory file, closed at the end.
// True when lector returned true and the library made no report.
bool lee(const Fuente &f, const std::function<bool(quibsave *)> &lector);

// Reports made by the library while reading name the input: the name that
// the tool's report handler puts before each one.
void nombra(const std::string &nombre);

// While callado, the reports are dropped (they still count).
void calla(bool callado);

// Installs the report handler that writes each report as a line
// "zreg: <input>: <report>" into *errores while it lives.
class Informes {
 public:
  explicit Informes(std::string *errores);
  ~Informes();
  Informes(const Informes &) = delete;
  Informes &operator=(const Informes &) = delete;
};

}  // namespace zreg

#endif
