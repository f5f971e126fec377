// fechas.cpp - quibdir's file dates: two-second ticks since 1980-01-01 UTC,
// their conversion to and from Unix seconds, and the dates of real files.
#include <cstdint>
#include <string>

#include "comprueba.h"
#include "guarda.h"
#include "quibdir.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#endif

namespace {

constexpr const char *kUbicacion = "quibdir";

// 1980-01-01 00:00:00 UTC in seconds since 1970-01-01 UTC.
constexpr int64_t kEpocaEnUnix = 315532800;
constexpr int64_t kSegundosPorTick = 2;

#if defined(_WIN32)
// FILETIME counts 100 ns intervals since 1601-01-01 UTC.
constexpr int64_t kUnixEnFiletime = 11644473600;
constexpr int64_t kFiletimePorSegundo = 10000000;
#endif

}  // namespace

extern "C" {

int32_t timefich_redondea_fecha(int32_t fecha) {
  // The tick is the precision of the DOS date-time fields, so every value
  // already is a date of that precision; see quibdir.h.
  return fecha;
}

int32_t timefich_fecha_de_time_t(int64_t segundos) {
  if (segundos < kEpocaEnUnix) return 0;
  int64_t ticks = (segundos - kEpocaEnUnix) / kSegundosPorTick;  // non-negative: floor
  if (ticks > INT32_MAX) return 0;
  return static_cast<int32_t>(ticks);
}

int64_t timefich_time_t_de_fecha(int32_t fecha) {
  return kEpocaEnUnix + kSegundosPorTick * static_cast<int64_t>(fecha);
}

}  // extern "C"

namespace {

// The system's side of a file's date: the time of its last write, in Unix
// seconds, read (segundos_de) or set (pon_segundos); false when the file
// or folder cannot be reached.
#if defined(_WIN32)

bool segundos_de(const char *nombre, int64_t &segundos) {
  WIN32_FILE_ATTRIBUTE_DATA datos;
  if (!GetFileAttributesExA(nombre, GetFileExInfoStandard, &datos)) return false;
  uint64_t ft = (static_cast<uint64_t>(datos.ftLastWriteTime.dwHighDateTime) << 32) |
                datos.ftLastWriteTime.dwLowDateTime;
  segundos = static_cast<int64_t>(ft / kFiletimePorSegundo) - kUnixEnFiletime;
  return true;
}

bool pon_segundos(const char *nombre, int64_t segundos) {
  uint64_t ft = static_cast<uint64_t>(segundos + kUnixEnFiletime) * kFiletimePorSegundo;
  FILETIME escritura;
  escritura.dwLowDateTime = static_cast<DWORD>(ft & 0xFFFFFFFFu);
  escritura.dwHighDateTime = static_cast<DWORD>(ft >> 32);
  // FILE_FLAG_BACKUP_SEMANTICS lets a directory be opened as well.
  HANDLE h = CreateFileA(nombre, FILE_WRITE_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BOOL hecho = SetFileTime(h, nullptr, nullptr, &escritura);
  CloseHandle(h);
  return hecho != 0;
}

#else

// The name as Linux takes it: "\\" separates folders as "/" does; a
// drive prefix ("c:") names nothing there.  False for such a name.
bool ruta_linux(const char *nombre, std::string &ruta) {
  ruta = nombre;
  if (ruta.size() >= 2 && ruta[1] == ':' &&
      ((ruta[0] >= 'a' && ruta[0] <= 'z') || (ruta[0] >= 'A' && ruta[0] <= 'Z'))) {
    return false;
  }
  for (char &c : ruta) {
    if (c == '\\') c = '/';
  }
  return true;
}

bool segundos_de(const char *nombre, int64_t &segundos) {
  std::string ruta;
  if (!ruta_linux(nombre, ruta)) return false;
  struct stat st;
  if (stat(ruta.c_str(), &st) != 0) return false;
  segundos = static_cast<int64_t>(st.st_mtim.tv_sec);
  return true;
}

bool pon_segundos(const char *nombre, int64_t segundos) {
  struct timespec tiempos[2];
  tiempos[0].tv_sec = 0;
  tiempos[0].tv_nsec = UTIME_OMIT;  // access time left as it is
  tiempos[1].tv_sec = static_cast<time_t>(segundos);
  tiempos[1].tv_nsec = 0;
  std::string ruta;
  if (!ruta_linux(nombre, ruta)) return false;
  return utimensat(AT_FDCWD, ruta.c_str(), tiempos, 0) == 0;
}

#endif

}  // namespace

extern "C" {

int32_t timefich_fecha_de_fichero(const char *nombre) {
  if (!ZUNDRA_NO_NULO(kUbicacion, nombre)) return 0;
  return zundra_guarda::guarda<int32_t>(0, kUbicacion, __LINE__, [&] {
    int64_t segundos = 0;
    return segundos_de(nombre, segundos) ? timefich_fecha_de_time_t(segundos) : 0;
  });
}

qb_logico timefich_pon_fecha_de_fichero(const char *nombre, int32_t fecha) {
  if (!ZUNDRA_NO_NULO(kUbicacion, nombre)) return FALSO;
  if (fecha <= 0) return FALSO;
  int64_t segundos = timefich_time_t_de_fecha(fecha);
  return zundra_guarda::guarda(FALSO, kUbicacion, __LINE__,
                               [&] { return pon_segundos(nombre, segundos) ? CIERTO : FALSO; });
}

}  // extern "C"
