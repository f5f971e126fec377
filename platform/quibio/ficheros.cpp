// ficheros.cpp - files opened by a wide name read as a Windows path:
// buffered reading of regular files (text mode turns CR LF into LF), and
// writing to a temporary beside the target that closing flushes and
// renames over it, so the target is replaced whole or not at all; the
// temporaries of writers that died are removed.
#if defined(_WIN32)
#define _CRT_RAND_S  // rand_s, the system's random source
#endif
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <utility>

#include "codec.h"
#include "interno.h"
#include "nombre_ruta.h"
#include "quibio.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#endif

namespace {

// A path as the system takes it: UTF-16 on Windows, UTF-8 elsewhere.
#if defined(_WIN32)
using Ruta = std::wstring;
#else
using Ruta = std::string;
#endif

#if defined(_WIN32)

// The name as the system takes it: its own UTF-16 units, as they are.
const char *ruta_de(const qb_wchar *nombre, Ruta &ruta) {
  ruta = nombre;
  return nullptr;
}

#else

// The name as the system takes it: its UTF-8 bytes.  A name that has no
// UTF-8 form (a lone surrogate) is refused, and so is one that holds
// U+FFFD: that is what a conversion leaves of narrow bytes that were not
// UTF-8 (utunicode_ANSI_a_UNICODE, the narrow twins), and opening it would
// open another file than the one the bytes named.
const char *ruta_de(const qb_wchar *nombre, Ruta &ruta) {
  const size_t n = zundra_codec::longitud(nombre);
  size_t total = 0;
  if (zundra_codec::utf16_a_utf8_estricto(nombre, n, nullptr, 0, &total) !=
      zundra_codec::kBienFormado) {
    return "el nombre lleva un surrogate UTF-16 suelto, que no tiene forma UTF-8";
  }
  ruta.resize(total);
  zundra_codec::utf16_a_utf8_estricto(nombre, n, ruta.data(), total, &total);
  if (ruta.find("\xEF\xBF\xBD") != Ruta::npos) {
    return "el nombre lleva U+FFFD, lo que queda de bytes que no eran UTF-8: nombraria otro "
           "fichero";
  }
  return nullptr;
}

#endif

// Size of each file's buffer; reads and writes at least this long go
// straight between the caller's memory and the system.
constexpr size_t kBuffer = 64 * 1024;

std::atomic<uint32_t> abiertos{0};
std::atomic<uint32_t> temporales{0};

}  // namespace

// An open file.
struct lc_fichero {
  FILE *f = nullptr;         // the system file, unbuffered (the buffer is buf)
  bool lectura = false;      // opened "rb" or "rt"
  bool texto = false;        // text mode: CR LF reads as LF
  bool error = false;        // a read or write on the file failed
  bool marcado = false;      // marked failed (lc_marca_fallo or a bad argument)
  bool fin_sistema = false;  // reading: the system reported the end
  std::unique_ptr<uint8_t[]> buf;
  size_t ini = 0;            // reading: first unread byte in buf
  size_t fin = 0;            // end of the bytes in buf (to read, or to write)
  uint64_t tam = 0;          // reading: the size of the file when it was opened
  uint64_t del_sistema = 0;  // reading: bytes received from the system
  Ruta destino;              // writing: the file that closing replaces
  Ruta temporal;             // writing: the temporary's name ("" while it has none)
#if defined(_WIN32)
  HANDLE h = INVALID_HANDLE_VALUE;  // writing: the temporary's handle (f owns it)
#endif
  std::string nombre;          // the name as given, narrow, for reports
  std::string ubicacion;       // the caller's location, for reports about this file
  bool sin_ubicacion = false;  // the caller gave NULL as location
  int linea = 0;               // the caller's line
  std::string fallo;           // writing: the first step that failed, and why
  uint64_t sin_leer = 0;       // reading: bytes taken in but left unread by the reader
  std::string desde;           // reading: where they start, for the report
};

namespace {

void informa(const lc_fichero &f, const std::string &texto) {
  error_interno(texto.c_str(), f.sin_ubicacion ? nullptr : f.ubicacion.c_str(), f.linea);
}

std::string por_errno(int e) {
  return std::strerror(e);
}

// Records the first failed step of a write.
void falla(lc_fichero &f, const char *paso, const std::string &motivo) {
  if (f.fallo.empty()) f.fallo = std::string(paso) + " (" + motivo + ")";
  f.error = true;
}

#if defined(_WIN32)

// How long a sharing conflict with another process or thread is waited
// out before it is reported: a replacement in progress, a reader that
// holds the old file on a system without POSIX renames, a virus scanner.
constexpr ULONGLONG kEsperaMs = 5000;

std::string por_windows(DWORD e) {
  return "error de Windows " + std::to_string(e);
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

#endif

// ---- names --------------------------------------------------------------

// Text in the path's character type (the texts here are ASCII).
Ruta en_ruta(const std::string &ascii) {
  return Ruta(ascii.begin(), ascii.end());
}

// 64 bits from the system's random source (for temporary names: a name
// that nobody can guess cannot be planted in advance).
uint64_t aleatorio() {
  uint64_t v = 0;
#if defined(_WIN32)
  unsigned int a = 0, b = 0;
  if (rand_s(&a) == 0 && rand_s(&b) == 0) return (static_cast<uint64_t>(a) << 32) | b;
  v = (static_cast<uint64_t>(GetCurrentProcessId()) << 32) ^ GetTickCount64();
#else
  if (getrandom(&v, sizeof v, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof v)) return v;
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  v = (static_cast<uint64_t>(getpid()) << 32) ^ static_cast<uint64_t>(t.tv_nsec) ^
      (static_cast<uint64_t>(t.tv_sec) << 20);
#endif
  // Mixed with a counter (splitmix64), so that two names never repeat
  // within the process even without the system's source.
  v += 0x9E3779B97F4A7C15ull * (temporales.fetch_add(1, std::memory_order_relaxed) + 1);
  v = (v ^ (v >> 30)) * 0xBF58476D1CE4E5B9ull;
  v = (v ^ (v >> 27)) * 0x94D049BB133111EBull;
  return v ^ (v >> 31);
}

// Where the last component of a path begins.
size_t inicio_componente(const Ruta &ruta) {
#if defined(_WIN32)
  size_t barra = ruta.find_last_of(L"/\\:");
#else
  size_t barra = ruta.find_last_of('/');
#endif
  return barra == Ruta::npos ? 0 : barra + 1;
}

// The folder of a path, as the system takes it ("." for a bare name).
Ruta carpeta_de(const Ruta &ruta) {
  size_t base = inicio_componente(ruta);
  return base == 0 ? en_ruta(".") : ruta.substr(0, base);
}

// The tail of every temporary's name: ".zq", 16 lower-case hexadecimal
// digits of a random number, ".tmp".
constexpr size_t kCola = 3 + 16 + 4;

// A fresh name beside destino: the same folder, a dot, the target's name
// (cut to 64 units without splitting a character), then the tail.
Ruta nombre_temporal(const Ruta &destino) {
  size_t base = inicio_componente(destino);
  size_t largo = destino.size() - base;
  if (largo > 64) {
    largo = 64;
#if defined(_WIN32)
    if (destino[base + largo - 1] >= 0xD800 && destino[base + largo - 1] < 0xDC00) --largo;
#else
    while (largo > 0 && (static_cast<unsigned char>(destino[base + largo]) & 0xC0) == 0x80) {
      --largo;
    }
#endif
  }
  char cola[kCola + 1];
  std::snprintf(cola, sizeof cola, ".zq%016llx.tmp", static_cast<unsigned long long>(aleatorio()));
  return destino.substr(0, base) + en_ruta(".") + destino.substr(base, largo) + en_ruta(cola);
}

// True when a file name (no folder) has the form of a temporary.
bool es_temporal(const Ruta &n) {
  if (n.size() < 1 + kCola || n[0] != '.') return false;
  size_t c = n.size() - kCola;
  if (n[c] != '.' || n[c + 1] != 'z' || n[c + 2] != 'q') return false;
  for (size_t i = c + 3; i < c + 19; ++i) {
    if (!((n[i] >= '0' && n[i] <= '9') || (n[i] >= 'a' && n[i] <= 'f'))) return false;
  }
  return n.compare(n.size() - 4, 4, en_ruta(".tmp")) == 0;
}

void borra(const Ruta &ruta) {
#if defined(_WIN32)
  DeleteFileW(ruta.c_str());
#else
  unlink(ruta.c_str());
#endif
}

// ---- temporaries left behind ---------------------------------------------
//
// A writer holds a mark on its temporary for as long as it lives: on
// Linux an exclusive flock on it, on Windows its handle, open without
// delete sharing.  A temporary without its mark was left by a writer that
// died; the first replacement of a process in a folder removes those,
// once per folder and process.

std::mutex limpias_mutex;
#if defined(_WIN32)
std::set<std::wstring> limpias;  // folders already cleaned, full and in capitals
#else
std::set<std::pair<dev_t, ino_t> > limpias;
#endif

#if defined(_WIN32)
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
    // DeleteFileW fails while the writer's handle is open.
    if (!(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && es_temporal(d.cFileName)) {
      DeleteFileW((prefijo + d.cFileName).c_str());
    }
  } while (FindNextFileW(b, &d));
  FindClose(b);
}
#else
// dir_fd: the folder, open; the caller closes it.
void limpia_carpeta(int dir_fd) {
  struct stat st;
  if (fstat(dir_fd, &st) != 0) return;
  {
    std::lock_guard<std::mutex> cerrojo(limpias_mutex);
    if (!limpias.insert({st.st_dev, st.st_ino}).second) return;
  }
  int otro = dup(dir_fd);
  if (otro < 0) return;
  DIR *d = fdopendir(otro);
  if (d == nullptr) {
    close(otro);
    return;
  }
  while (struct dirent *e = readdir(d)) {
    if (!es_temporal(e->d_name)) continue;
    int fd = openat(dir_fd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat t, n;
    // The lock is free: its writer is gone.  The name must still be the
    // file that was locked.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &t) == 0 && S_ISREG(t.st_mode) &&
        fstatat(dir_fd, e->d_name, &n, AT_SYMLINK_NOFOLLOW) == 0 && n.st_dev == t.st_dev &&
        n.st_ino == t.st_ino) {
      unlinkat(dir_fd, e->d_name, 0);
    }
    close(fd);
  }
  closedir(d);
}
#endif

// ---- opening ------------------------------------------------------------

#if defined(_WIN32)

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
    default:
      return por_windows(e);
  }
}

#endif

// A system file of any other kind than a regular file, in words.
std::string no_es_normal(const char *que) {
  return std::string("no es un fichero normal (") + que + ")";
}

bool abre_lectura(lc_fichero &f, Ruta ruta, std::string &motivo) {
#if defined(_WIN32)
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
  f.tam = t.QuadPart > 0 ? static_cast<uint64_t>(t.QuadPart) : 0;
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    motivo = por_errno(EMFILE);
    return false;
  }
  FILE *fp = _fdopen(fd, "rb");
  if (fp == nullptr) {
    motivo = por_errno(errno);
    _close(fd);
    return false;
  }
#else
  // Opened without blocking, so that a FIFO with no writer (or a device
  // that waits) is seen for what it is before anything can wait on it.
  int fd = open(ruta.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    motivo = por_errno(errno);
    return false;
  }
  struct stat st {};
  bool visto = fstat(fd, &st) == 0;
  if (!visto || !S_ISREG(st.st_mode)) {
    int e = errno;
    motivo = !visto                 ? por_errno(e)
             : S_ISDIR(st.st_mode)  ? por_errno(EISDIR)
             : S_ISFIFO(st.st_mode) ? no_es_normal("una tuberia FIFO")
             : S_ISCHR(st.st_mode)  ? no_es_normal("un dispositivo de caracteres")
             : S_ISBLK(st.st_mode)  ? no_es_normal("un dispositivo de bloques")
             : S_ISSOCK(st.st_mode) ? no_es_normal("un socket")
                                    : no_es_normal("de otro tipo");
    close(fd);
    return false;
  }
  f.tam = static_cast<uint64_t>(st.st_size);
  FILE *fp = fdopen(fd, "rb");
  if (fp == nullptr) {
    motivo = por_errno(errno);
    close(fd);
    return false;
  }
#endif
  f.f = fp;
  return true;
}

#if !defined(_WIN32)
// Follows the symbolic links of ruta to the file that they name (which
// may not exist yet: a dangling link names a file to create, as "w+"
// would).  False with motivo for a loop or a broken path.
bool sigue_enlaces(Ruta &ruta, struct stat &st, bool &existe, std::string &motivo) {
  for (int saltos = 0;; ++saltos) {
    if (lstat(ruta.c_str(), &st) != 0) {
      if (errno != ENOENT) {
        motivo = por_errno(errno);
        return false;
      }
      existe = false;
      return true;
    }
    if (!S_ISLNK(st.st_mode)) {
      existe = true;
      return true;
    }
    if (saltos >= 40) {
      motivo = por_errno(ELOOP);
      return false;
    }
    std::string destino(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    ssize_t n = readlink(ruta.c_str(), destino.data(), destino.size());
    if (n < 0 || static_cast<size_t>(n) >= destino.size()) {
      motivo = n < 0 ? por_errno(errno) : por_errno(ENAMETOOLONG);
      return false;
    }
    destino.resize(static_cast<size_t>(n));
    if (destino.empty()) {
      motivo = por_errno(ENOENT);
      return false;
    }
    // A relative link is read from the link's own folder.
    ruta = destino[0] == '/' ? destino : ruta.substr(0, inicio_componente(ruta)) + destino;
  }
}

// The unnamed temporaries (O_TMPFILE) are named through /proc at the
// replacement; without /proc they are not used.
bool hay_proc() {
  static const bool hay = access("/proc/self/fd", X_OK) == 0;
  return hay;
}
#endif

// Checks the target as "w+" would (it may not be a folder nor read-only),
// then creates the temporary beside it.
bool abre_escritura(lc_fichero &f, Ruta destino, std::string &motivo) {
#if defined(_WIN32)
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
  for (int intento = 0; intento < 100; ++intento) {
    Ruta temporal = nombre_temporal(destino);
    // No delete sharing: while this handle lives nobody can remove the
    // temporary, which is the live writer's mark.  DELETE access lets the
    // handle itself rename it over the target.
    HANDLE h = CreateFileW(temporal.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      DWORD e = GetLastError();
      if (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) continue;
      motivo = motivo_windows(e);
      return false;
    }
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    FILE *fp = fd < 0 ? nullptr : _fdopen(fd, "wb");
    if (fp == nullptr) {
      motivo = por_errno(fd < 0 ? EMFILE : errno);
      if (fd < 0) {
        CloseHandle(h);
      } else {
        _close(fd);
      }
      borra(temporal);
      return false;
    }
    f.f = fp;
    f.h = h;
    f.destino = destino;
    f.temporal = temporal;
    return true;
  }
#else
  // A symbolic link keeps pointing at the file it names, which is the one
  // replaced (or created, for a dangling link).
  struct stat st;
  bool existe = false;
  if (!sigue_enlaces(destino, st, existe, motivo)) return false;
  if (existe) {
    if (S_ISDIR(st.st_mode)) {
      motivo = por_errno(EISDIR);
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      motivo = no_es_normal("no se reemplaza");
      return false;
    }
    if (access(destino.c_str(), W_OK) != 0) {
      motivo = por_errno(errno);
      return false;
    }
  }
  int fd = -1;
  Ruta temporal;
  // An unnamed temporary, named only just before the rename: a writer
  // killed before then leaves nothing behind.
  if (hay_proc() && !quibio::debe_fallar(quibio::Operacion::sin_anonimo)) {
    fd = open(carpeta_de(destino).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  }
  for (int intento = 0; fd < 0 && intento < 100; ++intento) {
    temporal = nombre_temporal(destino);
    fd = open(temporal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      motivo = por_errno(errno);
      return false;
    }
    // The mark; a cleaner that took the lock between the creation and
    // here has removed the file: start again with another name.
    struct stat t;
    if (flock(fd, LOCK_EX) != 0 || fstat(fd, &t) != 0 || t.st_nlink == 0) {
      close(fd);
      fd = -1;
    }
  }
  if (fd < 0) {
    motivo = "no queda un nombre temporal libre";
    return false;
  }
  if (temporal.empty()) flock(fd, LOCK_EX);    // the mark, once it has a name
  if (existe) fchmod(fd, st.st_mode & 07777);  // the new file keeps the old one's permissions
  FILE *fp = fdopen(fd, "wb");
  if (fp == nullptr) {
    motivo = por_errno(errno);
    close(fd);
    if (!temporal.empty()) borra(temporal);
    return false;
  }
  f.f = fp;
  f.destino = destino;
  f.temporal = temporal;
  return true;
#endif
  motivo = "no queda un nombre temporal libre";
  return false;
}

// Mode text: true and the mode's flags for the four modes accepted.
bool lee_modo(const qb_wchar *modo, bool &lectura, bool &texto) {
  static const struct {
    const char *texto;
    bool lectura, es_texto;
  } kModos[] = {
      {"rb", true, false}, {"rt", true, true}, {"w+b", false, false}, {"w+t", false, true}};
  for (const auto &m : kModos) {
    size_t i = 0;
    while (m.texto[i] != 0 && modo[i] == static_cast<qb_wchar>(m.texto[i])) ++i;
    if (m.texto[i] == 0 && modo[i] == 0) {
      lectura = m.lectura;
      texto = m.es_texto;
      return true;
    }
  }
  return false;
}

lc_fichero *abre(const qb_wchar *nombre, const qb_wchar *modo, const char *ubicacion, int linea) {
  if (nombre == nullptr) {
    error_interno("(nombre) != NULL", ubicacion, linea);
    return nullptr;
  }
  if (modo == nullptr) {
    error_interno("(modo) != NULL", ubicacion, linea);
    return nullptr;
  }
  auto f = std::make_unique<lc_fichero>();
  if (!lee_modo(modo, f->lectura, f->texto)) {
    std::string texto = "modo de apertura \"" + quibio::a_estrecho(modo) +
                        "\" no valido (rb, rt, w+b o w+t) para \"" + quibio::a_estrecho(nombre) +
                        "\"";
    error_interno(texto.c_str(), ubicacion, linea);
    return nullptr;
  }
  f->nombre = quibio::a_estrecho(nombre);
  f->sin_ubicacion = ubicacion == nullptr;
  if (ubicacion != nullptr) f->ubicacion = ubicacion;
  f->linea = linea;
  std::string motivo;
  f->buf.reset(new (std::nothrow) uint8_t[kBuffer]);
  bool abierto = false;
  if (f->buf == nullptr) {
    motivo = "memoria agotada";
  } else if (nombre[0] == 0) {
    motivo = por_errno(ENOENT);  // no temporary may be made for an empty name
  } else {
    Ruta ruta;
    if (const char *no_vale = ruta_de(nombre, ruta)) {
      motivo = no_vale;
    } else if (const char *no_vale = zundra_ruta::a_sistema(ruta)) {
      motivo = no_vale;
    } else {
      abierto = f->lectura ? abre_lectura(*f, ruta, motivo) : abre_escritura(*f, ruta, motivo);
    }
  }
  if (!abierto) {
    informa(*f, "no se puede abrir \"" + f->nombre + "\" (" + quibio::a_estrecho(modo) +
                    "): " + motivo);
    return nullptr;
  }
  std::setvbuf(f->f, nullptr, _IONBF, 0);
  abiertos.fetch_add(1, std::memory_order_relaxed);
  return f.release();
}

// ---- reading ------------------------------------------------------------

size_t lee_sistema(lc_fichero &f, uint8_t *destino, size_t num) {
  size_t n = std::fread(destino, 1, num, f.f);
  if (n < num) {
    if (std::ferror(f.f)) f.error = true;
    f.fin_sistema = true;
  }
  f.del_sistema += n;
  return n;
}

// Moves the unread bytes to the start of the buffer and reads more after
// them; false when nothing more came.
bool rellena(lc_fichero &f) {
  if (f.fin_sistema) return false;
  size_t pendientes = f.fin - f.ini;
  if (f.ini > 0) {
    std::memmove(f.buf.get(), f.buf.get() + f.ini, pendientes);
    f.ini = 0;
    f.fin = pendientes;
  }
  size_t n = lee_sistema(f, f.buf.get() + f.fin, kBuffer - f.fin);
  f.fin += n;
  return n > 0;
}

size_t lee_binario(lc_fichero &f, uint8_t *destino, size_t num) {
  size_t hecho = 0;
  while (hecho < num) {
    if (f.ini == f.fin) {
      if (f.fin_sistema) break;
      if (num - hecho >= kBuffer) {
        hecho += lee_sistema(f, destino + hecho, num - hecho);
        continue;
      }
      if (!rellena(f)) break;
    }
    size_t n = std::min(num - hecho, f.fin - f.ini);
    std::memcpy(destino + hecho, f.buf.get() + f.ini, n);
    f.ini += n;
    hecho += n;
  }
  return hecho;
}

// Text mode: every CR LF of the file gives one LF; any other CR stays.
size_t lee_texto(lc_fichero &f, uint8_t *destino, size_t num) {
  size_t hecho = 0;
  while (hecho < num) {
    if (f.ini == f.fin && !rellena(f)) break;
    const uint8_t *p = f.buf.get() + f.ini;
    size_t n = std::min(num - hecho, f.fin - f.ini);
    const void *cr = std::memchr(p, '\r', n);
    if (cr == nullptr) {
      std::memcpy(destino + hecho, p, n);
      f.ini += n;
      hecho += n;
      continue;
    }
    size_t k = static_cast<size_t>(static_cast<const uint8_t *>(cr) - p);
    std::memcpy(destino + hecho, p, k);
    f.ini += k;
    hecho += k;
    // f.buf[f.ini] is a CR, and there is room for one more byte.
    if (f.ini + 1 < f.fin) {
      bool crlf = f.buf[f.ini + 1] == '\n';
      destino[hecho++] = crlf ? '\n' : '\r';
      f.ini += crlf ? 2 : 1;
    } else if (!rellena(f)) {
      destino[hecho++] = '\r';  // the last byte of the file
      f.ini += 1;
    }
  }
  return hecho;
}

uint64_t restantes(const lc_fichero &f) {
  uint64_t del_sistema = f.fin_sistema || f.tam <= f.del_sistema ? 0 : f.tam - f.del_sistema;
  return (f.fin - f.ini) + del_sistema;
}

// ---- writing ------------------------------------------------------------

bool escribe_sistema(lc_fichero &f, const uint8_t *origen, size_t num) {
  if (quibio::debe_fallar(quibio::Operacion::escritura)) {
    falla(f, "fallo al escribir", "fallo provocado");
    return false;
  }
  if (std::fwrite(origen, 1, num, f.f) != num) {
    falla(f, "fallo al escribir", por_errno(errno));
    return false;
  }
  return true;
}

bool descarga(lc_fichero &f) {
  if (f.fin == 0) return true;
  bool bien = escribe_sistema(f, f.buf.get(), f.fin);
  f.fin = 0;
  return bien;
}

#if defined(_WIN32)

// FILE_RENAME_INFO with the flags word of FileRenameInfoEx (Windows 10
// 1709), declared here: older headers lack it.
struct InfoRenombrado {
  union {
    BOOLEAN reemplaza;  // FileRenameInfo
    DWORD opciones;     // FileRenameInfoEx
  };
  HANDLE carpeta_raiz;
  DWORD bytes_nombre;
  WCHAR nombre[1];
};
constexpr DWORD kRenombraReemplaza = 0x1;  // FILE_RENAME_FLAG_REPLACE_IF_EXISTS
constexpr DWORD kRenombraPosix = 0x2;      // FILE_RENAME_FLAG_POSIX_SEMANTICS
constexpr int kClaseRenombradoEx = 22;     // FileRenameInfoEx

// The answers of a system that does not have the call or the class.
bool no_admitido(DWORD e) {
  return e == ERROR_INVALID_PARAMETER || e == ERROR_NOT_SUPPORTED || e == ERROR_INVALID_FUNCTION ||
         e == ERROR_CALL_NOT_IMPLEMENTED || e == ERROR_INVALID_LEVEL;
}

// Renames the temporary over the target: through its own handle with
// POSIX semantics where the system has them (open readers of the old
// file keep it and do not block the rename); else through the handle
// with the classic semantics, a reader's conflict waited out; else, the
// handle closed, with MoveFileExW, waited out the same way.  0 or the
// Windows error; the file is closed on return.
DWORD renombra_windows(lc_fichero &f) {
  wchar_t completo[MAX_PATH * 2];
  DWORD n = GetFullPathNameW(f.destino.c_str(), MAX_PATH * 2, completo, nullptr);
  std::wstring destino = n > 0 && n < MAX_PATH * 2 ? std::wstring(completo, n) : f.destino;
  size_t bytes = offsetof(InfoRenombrado, nombre) + (destino.size() + 1) * sizeof(WCHAR);
  std::unique_ptr<uint8_t[]> memoria(new uint8_t[bytes]());
  auto *info = reinterpret_cast<InfoRenombrado *>(memoria.get());
  info->bytes_nombre = static_cast<DWORD>(destino.size() * sizeof(WCHAR));
  std::memcpy(info->nombre, destino.c_str(), (destino.size() + 1) * sizeof(WCHAR));
  // A conflict is waited out here too: a program that holds the target
  // without delete sharing blocks even this rename.
  DWORD e = con_reintentos([&]() -> DWORD {
    info->opciones = kRenombraReemplaza | kRenombraPosix;
    return SetFileInformationByHandle(f.h,
                                      static_cast<FILE_INFO_BY_HANDLE_CLASS>(kClaseRenombradoEx),
                                      info, static_cast<DWORD>(bytes))
               ? 0
               : GetLastError();
  });
  if (no_admitido(e)) {
    Reemplazo en_curso(clave_de(f.destino));
    info->opciones = 0;
    info->reemplaza = TRUE;
    e = con_reintentos([&]() -> DWORD {
      return SetFileInformationByHandle(f.h, FileRenameInfo, info, static_cast<DWORD>(bytes))
                 ? 0
                 : GetLastError();
    });
  }
  std::fclose(f.f);
  f.f = nullptr;
  f.h = INVALID_HANDLE_VALUE;
  if (no_admitido(e)) {
    Reemplazo en_curso(clave_de(f.destino));
    e = con_reintentos([&]() -> DWORD {
      return MoveFileExW(f.temporal.c_str(), f.destino.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                 ? 0
                 : GetLastError();
    });
  }
  return e;
}

#endif

// Flushes the temporary to disk and renames it over the target; on any
// failure, or when the file is failed, removes it instead.  True when the
// target was replaced.  The temporary stays open (and marked) until it
// has its final name.
bool confirma(lc_fichero &f) {
  bool bien = !f.error && !f.marcado && descarga(f);
  if (bien) {
    if (quibio::debe_fallar(quibio::Operacion::vaciado)) {
      falla(f, "fallo al vaciar a disco", "fallo provocado");
    } else if (std::fflush(f.f) != 0) {
      falla(f, "fallo al vaciar a disco", por_errno(errno));
#if defined(_WIN32)
    } else if (!FlushFileBuffers(f.h)) {
      falla(f, "fallo al vaciar a disco", por_windows(GetLastError()));
#else
    } else if (fsync(fileno(f.f)) != 0) {
      falla(f, "fallo al vaciar a disco", por_errno(errno));
#endif
    }
    bien = !f.error;
  }
#if !defined(_WIN32)
  if (bien && f.temporal.empty()) {
    // The unnamed temporary gets a name beside the target.
    char proc[40];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fileno(f.f));
    for (int intento = 0; intento < 100 && f.temporal.empty(); ++intento) {
      Ruta nombre = nombre_temporal(f.destino);
      if (linkat(AT_FDCWD, proc, AT_FDCWD, nombre.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        f.temporal = nombre;
      } else if (errno != EEXIST) {
        falla(f, "fallo al nombrar el temporal", por_errno(errno));
        break;
      }
    }
    if (f.temporal.empty()) falla(f, "fallo al nombrar el temporal", "no queda un nombre libre");
    bien = !f.error;
  }
#endif
  if (bien) {
    if (quibio::debe_fallar(quibio::Operacion::renombrado)) {
      falla(f, "fallo al renombrar el temporal", "fallo provocado");
#if defined(_WIN32)
    } else if (DWORD e = renombra_windows(f); e != 0) {
      falla(f, "fallo al renombrar el temporal", por_windows(e));
#else
    } else if (std::rename(f.temporal.c_str(), f.destino.c_str()) != 0) {
      falla(f, "fallo al renombrar el temporal", por_errno(errno));
#endif
    }
    bien = !f.error;
  }
  if (f.f != nullptr) {
    // Data already on disk: a failing close loses nothing of it, but it
    // is a failure when nothing was committed yet.
    if (std::fclose(f.f) != 0 && !bien) falla(f, "fallo al escribir", por_errno(errno));
    f.f = nullptr;
  }
  if (!bien) {
    if (!f.temporal.empty()) borra(f.temporal);
  }
  Ruta carpeta = carpeta_de(f.destino);
#if defined(_WIN32)
  limpia_carpeta(carpeta);
#else
  int fd = open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    if (bien) fsync(fd);  // the rename itself reaches the disk with its folder
    limpia_carpeta(fd);
    close(fd);
  }
#endif
  return bien;
}

// Closes and frees the file; true when the closing succeeded.
bool cierra(lc_fichero *f) {
  abiertos.fetch_sub(1, std::memory_order_relaxed);
  bool bien;
  if (f->lectura) {
    std::fclose(f->f);
    bien = !f->error && !f->marcado;
  } else {
    bien = confirma(*f);
    if (f->error) informa(*f, "no se puede grabar \"" + f->nombre + "\": " + f->fallo);
  }
  delete f;
  return bien;
}

}  // namespace

extern "C" {

lc_fichero *f_lc_fopen_u(const qb_wchar *nombre, const qb_wchar *modo, const char *ubicacion,
                         int linea) {
  try {
    return abre(nombre, modo, ubicacion, linea);
  } catch (...) {
    error_interno("no se puede abrir un fichero: memoria agotada", ubicacion, linea);
    return nullptr;
  }
}

qb_logico lc_fclose(lc_fichero *fichero) {
  if (!QUIBIO_NO_NULO(fichero)) return FALSO;
  try {
    return cierra(fichero) ? CIERTO : FALSO;
  } catch (...) {
    return FALSO;
  }
}

qb_logico lc_fclose_al_final(lc_fichero *fichero) {
  if (!QUIBIO_NO_NULO(fichero)) return FALSO;
  try {
    // A read marked failed was reported by whoever marked it: the bytes it
    // left are not reported again.
    if (fichero->lectura && !fichero->marcado) {
      if (fichero->ini == fichero->fin) rellena(*fichero);  // the file may be longer than it was
      uint64_t quedan = restantes(*fichero);
      if (quedan > 0 || fichero->sin_leer > 0) {
        // Where the unread part starts: as the reader said, or the first
        // byte not taken from the file.
        std::string desde = fichero->desde;
        if (desde.empty()) {
          desde = "el byte " + std::to_string(fichero->del_sistema - (fichero->fin - fichero->ini));
        }
        informa(*fichero, "quedan " + std::to_string(quedan + fichero->sin_leer) +
                              " bytes sin leer en \"" + fichero->nombre + "\", desde " + desde);
        cierra(fichero);
        return FALSO;
      }
    }
    return cierra(fichero) ? CIERTO : FALSO;
  } catch (...) {
    return FALSO;
  }
}

void lc_nousar_quedan_sin_leer(lc_fichero *fichero, uint64_t num, const char *desde) {
  if (!QUIBIO_NO_NULO(fichero)) return;
  if (!QUIBIO_COMPRUEBA(fichero->lectura, "lc_es_lectura(fichero)")) return;
  try {
    fichero->sin_leer = num;
    fichero->desde = desde != nullptr ? desde : "";
  } catch (...) {
    fichero->desde.clear();
  }
}

uint32_t lc_fread(lc_fichero *fichero, void *destino, uint32_t num) {
  if (!QUIBIO_NO_NULO(fichero)) return 0;
  if (!QUIBIO_COMPRUEBA(fichero->lectura, "lc_es_lectura(fichero)")) return 0;
  if (num == 0) return 0;
  if (!QUIBIO_NO_NULO(destino)) return 0;
  uint8_t *d = static_cast<uint8_t *>(destino);
  return static_cast<uint32_t>(fichero->texto ? lee_texto(*fichero, d, num)
                                              : lee_binario(*fichero, d, num));
}

qb_logico lc_fwrite(lc_fichero *fichero, const void *origen, uint32_t num) {
  if (!QUIBIO_NO_NULO(fichero)) return FALSO;
  if (!QUIBIO_COMPRUEBA(!fichero->lectura, "!lc_es_lectura(fichero)")) return FALSO;
  if (num > 0 && !QUIBIO_NO_NULO(origen)) {
    fichero->marcado = true;  // what was meant to be written is lost: keep the old file
    return FALSO;
  }
  if (fichero->error || fichero->marcado) return FALSO;
  const uint8_t *o = static_cast<const uint8_t *>(origen);
  lc_fichero &f = *fichero;
  if (num >= kBuffer) {
    if (!descarga(f)) return FALSO;
    return escribe_sistema(f, o, num) ? CIERTO : FALSO;
  }
  if (num > kBuffer - f.fin && !descarga(f)) return FALSO;
  if (num > 0) std::memcpy(f.buf.get() + f.fin, o, num);
  f.fin += num;
  return CIERTO;
}

qb_logico lc_es_lectura(const lc_fichero *fichero) {
  if (!QUIBIO_NO_NULO(fichero)) return FALSO;
  return fichero->lectura ? CIERTO : FALSO;
}

uint64_t lc_bytes_restantes(lc_fichero *fichero) {
  if (!QUIBIO_NO_NULO(fichero)) return 0;
  return fichero->lectura ? restantes(*fichero) : 0;
}

qb_logico lc_hay_error(const lc_fichero *fichero) {
  if (!QUIBIO_NO_NULO(fichero)) return FALSO;
  return fichero->error || fichero->marcado ? CIERTO : FALSO;
}

void lc_marca_fallo(lc_fichero *fichero) {
  if (!QUIBIO_NO_NULO(fichero)) return;
  fichero->marcado = true;
}

uint32_t lc_num_ficheros_abiertos(void) {
  return abiertos.load(std::memory_order_relaxed);
}

}  // extern "C"
