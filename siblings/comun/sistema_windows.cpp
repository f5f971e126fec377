// sistema_windows.cpp - the system layer on Windows.  Files: readers that
// share read, write and delete, reads and writes on the handle itself;
// for a write, the target's folder held open and the temporary made in it
// by that handle (NtCreateFile), held open without delete sharing (the
// live writer's mark); FlushFileBuffers; the replacement by the
// temporary's own handle into the same folder handle (NtSetInformationFile)
// with POSIX semantics where the system has them, else with the classic
// ones, or MoveFileExW by path where both are refused, sharing conflicts
// waited out; the cleanup of temporaries nobody holds; dates by the
// last-write FILETIME.  Sockets: Winsock, started once; WSASend, recv,
// select, the limits of SO_RCVTIMEO and SO_SNDTIMEO.  Random numbers from
// rand_s.
#define _CRT_RAND_S  // rand_s, the system's random source
#include <winsock2.h>
// after winsock2.h
#include <windows.h>
// after windows.h
#include <winternl.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "sistema.h"

namespace zundra_sistema {

namespace {

// How long a sharing conflict with another process or thread is waited
// out before it is reported: a replacement in progress, a reader that
// holds the old file on a system without POSIX renames, a virus scanner.
constexpr ULONGLONG kEsperaMs = 5000;

std::string por_windows(DWORD e) {
  return "error de Windows " + std::to_string(e);
}

// The reason for a Windows error, in the words of the C library where it
// has them.
std::string motivo_windows(DWORD e) {
  switch (e) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return por_errno(ENOENT);
    case ERROR_ACCESS_DENIED:
      return por_errno(EACCES) + " (" + por_windows(e) + ")";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return por_errno(ENOSPC);
    default:
      return por_windows(e);
  }
}

// The full name of a path in capitals: the same file for every spelling
// of it (as far as names go).
std::wstring clave_de(const std::wstring &ruta) {
  wchar_t completa[MAX_PATH * 2];
  DWORD n = GetFullPathNameW(ruta.c_str(), MAX_PATH * 2, completa, nullptr);
  std::wstring clave = n > 0 && n < MAX_PATH * 2 ? std::wstring(completa, n) : ruta;
  CharUpperBuffW(clave.data(), static_cast<DWORD>(clave.size()));
  for (wchar_t &c : clave) {
    if (c == L'/') c = L'\\';
  }
  return clave;
}

// Replacements in progress in this process with the classic semantics,
// which fail while any handle of the target is open: readers of the
// process wait for them before opening that target, so that readers that
// follow each other without a pause cannot keep the rename out.
std::mutex reemplazos_mutex;
std::condition_variable reemplazos_fin;
std::map<std::wstring, int> reemplazos;

void espera_reemplazo(const std::wstring &ruta) {
  std::unique_lock<std::mutex> cerrojo(reemplazos_mutex);
  if (reemplazos.empty()) return;  // the usual case: no name to work out
  const std::wstring clave = clave_de(ruta);
  reemplazos_fin.wait_for(cerrojo, std::chrono::milliseconds(kEsperaMs),
                          [&] { return reemplazos.find(clave) == reemplazos.end(); });
}

class Reemplazo {
 public:
  explicit Reemplazo(std::wstring clave) : clave_(std::move(clave)) {
    std::lock_guard<std::mutex> cerrojo(reemplazos_mutex);
    ++reemplazos[clave_];
  }
  ~Reemplazo() {
    {
      std::lock_guard<std::mutex> cerrojo(reemplazos_mutex);
      if (--reemplazos[clave_] == 0) reemplazos.erase(clave_);
    }
    reemplazos_fin.notify_all();
  }
  Reemplazo(const Reemplazo &) = delete;
  Reemplazo &operator=(const Reemplazo &) = delete;

 private:
  std::wstring clave_;
};

bool es_conflicto(DWORD e) {
  return e == ERROR_SHARING_VIOLATION || e == ERROR_ACCESS_DENIED || e == ERROR_LOCK_VIOLATION ||
         e == ERROR_DELETE_PENDING;
}

// Calls intento (which gives 0 or a Windows error) until it succeeds,
// fails otherwise than by a conflict, or kEsperaMs have passed; its last
// result.
template <class Intento>
DWORD con_reintentos(Intento intento) {
  ULONGLONG inicio = 0;
  DWORD pausa = 1;
  for (;;) {
    DWORD e = intento();
    if (e == 0 || !es_conflicto(e)) return e;
    ULONGLONG ahora = GetTickCount64();
    if (inicio == 0) inicio = ahora;
    if (ahora - inicio >= kEsperaMs) return e;
    Sleep(pausa);
    pausa = pausa < 32 ? pausa * 2 : 32;
  }
}

bool es_carpeta(const wchar_t *nombre) {
  DWORD a = GetFileAttributesW(nombre);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// FILE_RENAME_INFORMATION with the flags word of FileRenameInformationEx
// (Windows 10 1709), declared here: older headers lack it.
struct InfoRenombrado {
  union {
    BOOLEAN reemplaza;  // FileRenameInformation
    ULONG opciones;     // FileRenameInformationEx
  };
  HANDLE carpeta_raiz;
  ULONG bytes_nombre;
  WCHAR nombre[1];
};
constexpr ULONG kRenombraReemplaza = 0x1;  // FILE_RENAME_REPLACE_IF_EXISTS
constexpr ULONG kRenombraPosix = 0x2;      // FILE_RENAME_POSIX_SEMANTICS
constexpr int kClaseRenombrado = 10;       // FileRenameInformation
constexpr int kClaseRenombradoEx = 65;     // FileRenameInformationEx

// The Windows error of an NT status (0 for success).
DWORD error_de(NTSTATUS estado) {
  return estado >= 0 ? 0 : RtlNtStatusToDosError(estado);
}

// The last component of a path, as the system's counted string (no copy:
// it points into ruta).
UNICODE_STRING componente(const Ruta &ruta) {
  const size_t base = inicio_componente(ruta);
  UNICODE_STRING n;
  n.Buffer = const_cast<wchar_t *>(ruta.c_str()) + base;
  n.Length = static_cast<USHORT>((ruta.size() - base) * sizeof(wchar_t));
  n.MaximumLength = n.Length;
  return n;
}

// Creates or opens the file named by the last component of ruta in the
// folder open as carpeta: the handle in *h, or the Windows error.
DWORD abre_en(HANDLE carpeta, const Ruta &ruta, ACCESS_MASK acceso, ULONG comparte,
              ULONG disposicion, ULONG opciones, HANDLE *h) {
  UNICODE_STRING nombre = componente(ruta);
  OBJECT_ATTRIBUTES atributos;
  InitializeObjectAttributes(&atributos, &nombre, OBJ_CASE_INSENSITIVE, carpeta, nullptr);
  IO_STATUS_BLOCK io;
  const NTSTATUS e =
      NtCreateFile(h, acceso | SYNCHRONIZE, &atributos, &io, nullptr, FILE_ATTRIBUTE_NORMAL,
                   comparte, disposicion, opciones | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
  if (e < 0) *h = INVALID_HANDLE_VALUE;
  return error_de(e);
}

// The answers of a system that does not have the call or the class.
bool no_admitido(DWORD e) {
  return e == ERROR_INVALID_PARAMETER || e == ERROR_NOT_SUPPORTED || e == ERROR_INVALID_FUNCTION ||
         e == ERROR_CALL_NOT_IMPLEMENTED || e == ERROR_INVALID_LEVEL;
}

// Folders already cleaned, full and in capitals.
std::mutex limpias_mutex;
std::set<std::wstring> limpias;

// A writer holds its temporary's handle, open without delete sharing, for
// as long as it lives: DeleteFileW fails on a live writer's temporary.
void limpia_carpeta(const Ruta &carpeta) {
  std::wstring clave = clave_de(carpeta);
  {
    std::lock_guard<std::mutex> cerrojo(limpias_mutex);
    if (!limpias.insert(clave).second) return;
  }
  Ruta prefijo = carpeta;
  if (prefijo.back() != L'\\' && prefijo.back() != L'/' && prefijo.back() != L':') prefijo += L'\\';
  WIN32_FIND_DATAW d;
  HANDLE b = FindFirstFileW((prefijo + L".*.tmp").c_str(), &d);
  if (b == INVALID_HANDLE_VALUE) return;
  do {
    if (!(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && es_temporal(d.cFileName)) {
      DeleteFileW((prefijo + d.cFileName).c_str());
    }
  } while (FindNextFileW(b, &d));
  FindClose(b);
}

}  // namespace

const char *convierte(const qb_wchar *nombre, Ruta &ruta) {
  ruta = nombre;  // the system's own UTF-16 units, as they are
  return nullptr;
}

size_t inicio_componente(const Ruta &ruta) {
  size_t barra = ruta.find_last_of(L"/\\:");
  return barra == Ruta::npos ? 0 : barra + 1;
}

namespace {

uint64_t azar() {
  unsigned int a = 0, b = 0;
  if (rand_s(&a) == 0 && rand_s(&b) == 0) return (static_cast<uint64_t>(a) << 32) | b;
  return (static_cast<uint64_t>(GetCurrentProcessId()) << 32) ^ GetTickCount64();
}

bool abre_lectura(const Ruta &ruta, Abierto &abierto, uint64_t *tam, std::string &motivo) {
  // Read, write and delete sharing: a reader never blocks a writer's
  // replacement nor another reader.
  HANDLE h = INVALID_HANDLE_VALUE;
  espera_reemplazo(ruta);
  DWORD e = con_reintentos([&]() -> DWORD {
    h = CreateFileW(ruta.c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h != INVALID_HANDLE_VALUE) return 0;
    DWORD err = GetLastError();
    // A folder cannot be opened as a file: no use waiting.
    if (err == ERROR_ACCESS_DENIED && es_carpeta(ruta.c_str())) return ERROR_DIRECTORY;
    return err;
  });
  if (h == INVALID_HANDLE_VALUE) {
    motivo = e == ERROR_DIRECTORY ? por_errno(EISDIR) : motivo_windows(e);
    return false;
  }
  DWORD tipo = GetFileType(h);
  LARGE_INTEGER t;
  if (tipo != FILE_TYPE_DISK || !GetFileSizeEx(h, &t)) {
    motivo = tipo == FILE_TYPE_CHAR   ? no_es_normal("un dispositivo")
             : tipo == FILE_TYPE_PIPE ? no_es_normal("una tuberia")
             : tipo != FILE_TYPE_DISK ? no_es_normal("de tipo desconocido")
                                      : por_windows(GetLastError());
    CloseHandle(h);
    return false;
  }
  *tam = t.QuadPart > 0 ? static_cast<uint64_t>(t.QuadPart) : 0;
  abierto.mango = h;
  return true;
}

// The longest transfer of one ReadFile or WriteFile call.
constexpr size_t kTramo = size_t{1} << 30;

bool lee(Abierto &t, void *destino, size_t num, size_t *leidos) {
  auto *d = static_cast<char *>(destino);
  size_t hecho = 0;
  while (hecho < num) {
    DWORD n = 0;
    const DWORD pide = static_cast<DWORD>(num - hecho < kTramo ? num - hecho : kTramo);
    if (!ReadFile(static_cast<HANDLE>(t.mango), d + hecho, pide, &n, nullptr)) {
      *leidos = hecho;
      return false;
    }
    if (n == 0) break;
    hecho += n;
  }
  *leidos = hecho;
  return true;
}

bool escribe(Abierto &t, const void *origen, size_t num, std::string &motivo) {
  auto *o = static_cast<const char *>(origen);
  while (num > 0) {
    DWORD n = 0;
    const DWORD pide = static_cast<DWORD>(num < kTramo ? num : kTramo);
    if (!WriteFile(static_cast<HANDLE>(t.mango), o, pide, &n, nullptr) || n == 0) {
      motivo = motivo_windows(GetLastError());
      return false;
    }
    o += n;
    num -= n;
  }
  return true;
}

bool cierra(Abierto &t, std::string *motivo) {
  HANDLE h = static_cast<HANDLE>(t.mango);
  t.mango = kSinMango;
  if (CloseHandle(h)) return true;
  if (motivo != nullptr) *motivo = por_windows(GetLastError());
  return false;
}

bool crea_temporal(const Ruta &destino, Abierto &t, std::string &motivo) {
  DWORD atributos = GetFileAttributesW(destino.c_str());
  if (atributos != INVALID_FILE_ATTRIBUTES) {
    if (atributos & FILE_ATTRIBUTE_DIRECTORY) {
      motivo = por_errno(EISDIR);
      return false;
    }
    if (atributos & FILE_ATTRIBUTE_READONLY) {
      motivo = por_errno(EACCES);
      return false;
    }
  }
  // The folder, open from here to the end of the write: the temporary is
  // made and renamed in it (a handle used as a root needs no access of
  // its own; traversal asks the least).  Without delete sharing, so that
  // nobody can move or remove the folder meanwhile (wine, which renames by
  // the path a handle was opened with, would otherwise lose the
  // temporary).
  HANDLE carpeta = CreateFileW(carpeta_de(destino).c_str(), FILE_TRAVERSE | SYNCHRONIZE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (carpeta == INVALID_HANDLE_VALUE) {
    motivo = motivo_windows(GetLastError());
    return false;
  }
  // Copied first: nothing may allocate (and throw) once the temporary
  // exists without its owner knowing its name.
  t.destino = destino;
  for (int intento = 0; intento < 100; ++intento) {
    Ruta temporal = nombre_temporal(destino);
    // No delete sharing: while this handle lives nobody can remove the
    // temporary, which is the live writer's mark.  DELETE access lets the
    // handle itself rename it over the target.
    HANDLE h;
    DWORD e = abre_en(carpeta, temporal, GENERIC_WRITE | DELETE, FILE_SHARE_READ, FILE_CREATE,
                      FILE_NON_DIRECTORY_FILE, &h);
    if (e != 0) {
      if (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) continue;
      CloseHandle(carpeta);
      motivo = motivo_windows(e);
      return false;
    }
    t.mango = h;
    t.carpeta = carpeta;
    t.temporal = std::move(temporal);
    return true;
  }
  CloseHandle(carpeta);
  motivo = "no queda un nombre temporal libre";
  return false;
}

bool vacia_a_disco(Abierto &t, std::string &motivo) {
  if (FlushFileBuffers(static_cast<HANDLE>(t.mango))) return true;
  motivo = por_windows(GetLastError());
  return false;
}

bool nombra_temporal(Abierto &, std::string &) {
  return true;  // every temporary is created with its name
}

// Renames the temporary over the target, in the folder open since the
// write opened: through its own handle with POSIX semantics where the
// system has them (open readers of the old file keep it and do not block
// the rename); else through the handle with the classic semantics, a
// reader's conflict waited out; else, the handle closed, with MoveFileExW
// on the paths, waited out the same way.  The file is closed on return.
bool reemplaza(Abierto &t, std::string &motivo) {
  const UNICODE_STRING nombre = componente(t.destino);
  size_t bytes = offsetof(InfoRenombrado, nombre) + nombre.Length + sizeof(WCHAR);
  std::unique_ptr<uint8_t[]> memoria(new uint8_t[bytes]());
  auto *info = reinterpret_cast<InfoRenombrado *>(memoria.get());
  info->carpeta_raiz = static_cast<HANDLE>(t.carpeta);
  info->bytes_nombre = nombre.Length;
  std::memcpy(info->nombre, nombre.Buffer, nombre.Length);
  HANDLE h = static_cast<HANDLE>(t.mango);
  auto renombra = [&](int clase) -> DWORD {
    IO_STATUS_BLOCK io;
    return error_de(NtSetInformationFile(h, &io, info, static_cast<ULONG>(bytes),
                                         static_cast<FILE_INFORMATION_CLASS>(clase)));
  };
  // A conflict is waited out here too: a program that holds the target
  // without delete sharing blocks even this rename.
  DWORD e = con_reintentos([&]() -> DWORD {
    info->opciones = kRenombraReemplaza | kRenombraPosix;
    return renombra(kClaseRenombradoEx);
  });
  if (no_admitido(e)) {
    Reemplazo en_curso(clave_de(t.destino));
    info->opciones = 0;
    info->reemplaza = TRUE;
    e = con_reintentos([&]() -> DWORD { return renombra(kClaseRenombrado); });
  }
  cierra(t, nullptr);
  if (no_admitido(e)) {
    Reemplazo en_curso(clave_de(t.destino));
    e = con_reintentos([&]() -> DWORD {
      return MoveFileExW(t.temporal.c_str(), t.destino.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                 ? 0
                 : GetLastError();
    });
  }
  if (e == 0) return true;
  motivo = por_windows(e);
  return false;
}

void borra_temporal(Abierto &t) {
  if (t.temporal.empty()) return;
  if (t.carpeta == kSinMango) {
    DeleteFileW(t.temporal.c_str());
    return;
  }
  // Opened in its folder to be deleted when closed.
  HANDLE h;
  if (abre_en(static_cast<HANDLE>(t.carpeta), t.temporal, DELETE,
              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
              FILE_NON_DIRECTORY_FILE | FILE_DELETE_ON_CLOSE, &h) == 0) {
    CloseHandle(h);
  }
}

void termina_carpeta(Abierto &t, bool) {
  // Only the cleanup: folders are not flushed on Windows.
  limpia_carpeta(carpeta_de(t.destino));
}

void suelta_carpeta(Abierto &t) {
  if (t.carpeta == kSinMango) return;
  CloseHandle(static_cast<HANDLE>(t.carpeta));
  t.carpeta = kSinMango;
}

Mango abre_anonimo(Mango, uint32_t) {
  return kSinMango;  // never called: every temporary is made with its name
}

// FILETIME counts 100 ns intervals since 1601-01-01 UTC.
constexpr int64_t kUnixEnFiletime = 11644473600;
constexpr int64_t kFiletimePorSegundo = 10000000;

bool fecha_de(const Ruta &ruta, int64_t *segundos) {
  WIN32_FILE_ATTRIBUTE_DATA datos;
  if (!GetFileAttributesExW(ruta.c_str(), GetFileExInfoStandard, &datos)) return false;
  uint64_t ft = (static_cast<uint64_t>(datos.ftLastWriteTime.dwHighDateTime) << 32) |
                datos.ftLastWriteTime.dwLowDateTime;
  *segundos = static_cast<int64_t>(ft / kFiletimePorSegundo) - kUnixEnFiletime;
  return true;
}

bool pon_fecha(const Ruta &ruta, int64_t segundos) {
  uint64_t ft = static_cast<uint64_t>(segundos + kUnixEnFiletime) * kFiletimePorSegundo;
  FILETIME escritura;
  escritura.dwLowDateTime = static_cast<DWORD>(ft & 0xFFFFFFFFu);
  escritura.dwHighDateTime = static_cast<DWORD>(ft >> 32);
  // FILE_FLAG_BACKUP_SEMANTICS lets a directory be opened as well.
  HANDLE h = CreateFileW(ruta.c_str(), FILE_WRITE_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BOOL hecho = SetFileTime(h, nullptr, nullptr, &escritura);
  CloseHandle(h);
  return hecho != 0;
}

bool sockets_listos() {
  static const bool listo = [] {
    WSADATA d;
    return WSAStartup(MAKEWORD(2, 2), &d) == 0;
  }();
  return listo;
}

int plazo_ms(Zocalo s, bool leer) {
  DWORD ms = 0;
  int n = sizeof ms;
  if (getsockopt(static_cast<SOCKET>(s), SOL_SOCKET, leer ? SO_RCVTIMEO : SO_SNDTIMEO,
                 reinterpret_cast<char *>(&ms), &n) != 0 ||
      ms == 0) {
    return -1;
  }
  return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

// After a send (leer false) or receive on s that failed.  A blocking
// socket whose limit ran out gives WSAETIMEDOUT (as does a connection
// that timed out by itself, on a socket without a limit); a non-blocking
// one gives WSAEWOULDBLOCK, and is to be waited on.
Estado tras_error(Zocalo s, bool leer) {
  int e = WSAGetLastError();
  if (e == WSAEINTR) return Estado::interrumpido;
  if (e == WSAETIMEDOUT) return plazo_ms(s, leer) >= 0 ? Estado::plazo : Estado::fallo;
  if (e == WSAEWOULDBLOCK) return Estado::esperar;
  return Estado::fallo;
}

Estado envia(Zocalo s, const Pieza *piezas, int n, size_t *enviados) {
  WSABUF v[4];
  if (n > 4) n = 4;
  for (int i = 0; i < n; ++i) {
    v[i].len = static_cast<ULONG>(piezas[i].largo);
    v[i].buf = static_cast<char *>(const_cast<void *>(piezas[i].datos));
  }
  DWORD hechos = 0;
  if (WSASend(static_cast<SOCKET>(s), v, static_cast<DWORD>(n), &hechos, 0, nullptr, nullptr) !=
      0) {
    return tras_error(s, false);
  }
  *enviados = hechos;
  return Estado::hecho;
}

Estado recibe(Zocalo s, void *destino, size_t n, size_t *recibidos) {
  int pide = n > 0x40000000 ? 0x40000000 : static_cast<int>(n);
  int r = recv(static_cast<SOCKET>(s), static_cast<char *>(destino), pide, 0);
  if (r == 0) return Estado::cerrado;
  if (r == SOCKET_ERROR) return tras_error(s, true);
  *recibidos = static_cast<size_t>(r);
  return Estado::hecho;
}

Estado espera(Zocalo s, bool leer, int ms) {
  timeval limite{static_cast<long>(ms / 1000), static_cast<long>(ms % 1000) * 1000};
  fd_set fs;
  FD_ZERO(&fs);
  FD_SET(static_cast<SOCKET>(s), &fs);
  int r =
      select(0, leer ? &fs : nullptr, leer ? nullptr : &fs, nullptr, ms >= 0 ? &limite : nullptr);
  if (r > 0) return Estado::hecho;
  if (r == 0) return Estado::plazo;
  return WSAGetLastError() == WSAEINTR ? Estado::interrumpido : Estado::fallo;
}

int64_t ahora_ms() {
  return static_cast<int64_t>(GetTickCount64());
}

}  // namespace

// The system's own methods, in the order of Metodos.
const Metodos &del_sistema() {
  static constexpr Metodos kPropios = {
      abre_lectura,
      lee,
      escribe,
      cierra,
      crea_temporal,
      abre_anonimo,
      vacia_a_disco,
      nombra_temporal,
      reemplaza,
      borra_temporal,
      termina_carpeta,
      suelta_carpeta,
      fecha_de,
      pon_fecha,
      azar,
      sockets_listos,
      plazo_ms,
      envia,
      recibe,
      espera,
      ahora_ms,
  };
  return kPropios;
}

}  // namespace zundra_sistema
