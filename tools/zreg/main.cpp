// main.cpp - zreg's entry point: the command line, files and standard
// streams in binary mode (Windows would otherwise turn LF into CR LF).
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "zreg.h"

namespace {

bool lee_fichero(const std::string &nombre, std::string *bytes) {
  std::ifstream f(nombre, std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  // Inserting from an empty file sets failbit on s, not on f, so an empty file still succeeds and
  // gives an empty string.
  s << f.rdbuf();
  *bytes = s.str();
  return !f.bad();
}

bool escribe_fichero(const std::string &nombre, const std::string &bytes) {
  std::ofstream f(nombre, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the last buffered bytes, so a late write failure shows in the state tested
  // next; a failed open also ends as false.
  f.close();
  return static_cast<bool>(f);
}

std::string lee_entrada() {
  return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char **argv) {
#if defined(_WIN32)
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  std::string salida, errores;
  zreg::Entorno e{lee_fichero, lee_entrada, escribe_fichero, &salida, &errores};
  int estado = zreg::ejecuta(std::vector<std::string>(argv + 1, argv + argc), e);
  std::fwrite(salida.data(), 1, salida.size(), stdout);
  // Buffered bytes are forced out here so that a write failure is already recorded when ferror is
  // asked below.
  std::fflush(stdout);
  std::fwrite(errores.data(), 1, errores.size(), stderr);
  // Lost output overrides the command's own status, even a successful one.
  return std::ferror(stdout) ? zreg::kSinFichero : estado;
}
