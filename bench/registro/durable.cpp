// The durable replacement written by hand (registro_comun.h): a temporary
// beside the target, write, flush to the device, rename over the target
// and, on POSIX, an fsync of the folder.  One definition per system.
#include <cstdio>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "registro_comun.h"

namespace bench {

#if defined(_WIN32)

// Replaces a file by writing a temporary next to it, flushing it and renaming it over the target,
// with one sequence for Windows, one for POSIX and a further one for Linux. The steps run in that
// order, and the rename is reached only when the write, flush and close have succeeded, so a
// failure before it leaves the target as it was. The POSIX versions share the write loop and the
// final rename with its folder flush.
bool escribe_durable(const std::string &, const std::string &ruta, const char *datos, size_t num) {
  const std::string temporal = ruta + ".tmp";
  HANDLE h = CreateFileA(temporal.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool bien = true;
  while (bien && num > 0) {
    DWORD hecho = 0;
    // WriteFile takes a 32-bit count, so larger inputs go in pieces of at most 1 GiB; 2.5 GiB
    // takes at least three calls.
    const DWORD pide = num > (1u << 30) ? (1u << 30) : static_cast<DWORD>(num);
    bien = WriteFile(h, datos, pide, &hecho, nullptr) != 0 && hecho > 0;
    datos += hecho;
    num -= hecho;
  }
  // The call stands before bien so that flush and close run even after a failed write, and the
  // handle is released.
  bien = FlushFileBuffers(h) != 0 && bien;
  bien = CloseHandle(h) != 0 && bien;
  return bien && MoveFileExA(temporal.c_str(), ruta.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

#else

namespace {

// Writes the num bytes at datos to fd, however many calls that takes.
bool escribe_todo(int fd, const char *datos, size_t num) {
  while (num > 0) {
    // write may accept fewer bytes than asked, so the loop advances by what it took; a result of 0
    // or less ends it as a failure.
    const ssize_t hecho = write(fd, datos, num);
    if (hecho <= 0) return false;
    datos += hecho;
    num -= static_cast<size_t>(hecho);
  }
  return true;
}

}  // namespace

bool renombra_durable(const std::string &carpeta, const std::string &temporal,
                      const std::string &ruta) {
  if (std::rename(temporal.c_str(), ruta.c_str()) != 0) return false;
  // The folder is opened only to have a descriptor to fsync.
  const int dir = open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  const bool bien = fsync(dir) == 0;
  return close(dir) == 0 && bien;
}

bool escribe_durable(const std::string &carpeta, const std::string &ruta, const char *datos,
                     size_t num) {
  const std::string temporal = ruta + ".tmp";
  const int fd = open(temporal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool bien = escribe_todo(fd, datos, num);
  // As the calls come before bien, the descriptor is closed on failure too.
  bien = fsync(fd) == 0 && bien;
  bien = close(fd) == 0 && bien;
  return bien && renombra_durable(carpeta, temporal, ruta);
}

#endif

#if defined(__linux__)
bool escribe_durable_sin_nombre(const std::string &carpeta, const std::string &ruta,
                                const char *datos, size_t num) {
  const std::string temporal = ruta + ".tmp";
  const int fd = open(carpeta.c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool bien = escribe_todo(fd, datos, num);
  bien = fsync(fd) == 0 && bien;
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  // The link must be made before close, because an unnamed file disappears with its last
  // descriptor.
  bien = bien && linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, temporal.c_str(), AT_SYMLINK_FOLLOW) == 0;
  bien = close(fd) == 0 && bien;
  return bien && renombra_durable(carpeta, temporal, ruta);
}
#endif

}  // namespace bench
