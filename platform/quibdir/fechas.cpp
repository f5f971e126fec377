// fechas.cpp - quibdir's file dates: two-second ticks since 1980-01-01 UTC,
// their conversion to and from Unix seconds, and the dates of real files.
#include <cstdint>
#include <string>

#include "qbassert.h"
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

bool presente(const char *nombre, int linea) {
  if (nombre != nullptr) return true;
  error_interno("(nombre) != NULL", kUbicacion, linea);
  return false;
}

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

#if !defined(_WIN32)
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
#endif

}  // namespace

extern "C" {

int32_t timefich_fecha_de_fichero(const char *nombre) {
  if (!presente(nombre, __LINE__)) return 0;
#if defined(_WIN32)
  WIN32_FILE_ATTRIBUTE_DATA datos;
  if (!GetFileAttributesExA(nombre, GetFileExInfoStandard, &datos)) return 0;
  uint64_t ft = (static_cast<uint64_t>(datos.ftLastWriteTime.dwHighDateTime) << 32) |
                datos.ftLastWriteTime.dwLowDateTime;
  int64_t segundos = static_cast<int64_t>(ft / kFiletimePorSegundo) - kUnixEnFiletime;
  return timefich_fecha_de_time_t(segundos);
#else
  std::string ruta;
  if (!ruta_linux(nombre, ruta)) return 0;
  struct stat st;
  if (stat(ruta.c_str(), &st) != 0) return 0;
  return timefich_fecha_de_time_t(static_cast<int64_t>(st.st_mtim.tv_sec));
#endif
}

qb_logico timefich_pon_fecha_de_fichero(const char *nombre, int32_t fecha) {
  if (!presente(nombre, __LINE__)) return FALSO;
  if (fecha <= 0) return FALSO;
  int64_t segundos = timefich_time_t_de_fecha(fecha);
#if defined(_WIN32)
  uint64_t ft = static_cast<uint64_t>(segundos + kUnixEnFiletime) * kFiletimePorSegundo;
  FILETIME escritura;
  escritura.dwLowDateTime = static_cast<DWORD>(ft & 0xFFFFFFFFu);
  escritura.dwHighDateTime = static_cast<DWORD>(ft >> 32);
  // FILE_FLAG_BACKUP_SEMANTICS lets a directory be opened as well.
  HANDLE h = CreateFileA(nombre, FILE_WRITE_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return FALSO;
  BOOL hecho = SetFileTime(h, nullptr, nullptr, &escritura);
  CloseHandle(h);
  return hecho ? CIERTO : FALSO;
#else
  struct timespec tiempos[2];
  tiempos[0].tv_sec = 0;
  tiempos[0].tv_nsec = UTIME_OMIT;  // access time left as it is
  tiempos[1].tv_sec = static_cast<time_t>(segundos);
  tiempos[1].tv_nsec = 0;
  std::string ruta;
  if (!ruta_linux(nombre, ruta)) return FALSO;
  return utimensat(AT_FDCWD, ruta.c_str(), tiempos, 0) == 0 ? CIERTO : FALSO;
#endif
}

}  // extern "C"
