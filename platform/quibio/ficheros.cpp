// ficheros.cpp - files opened by a wide name: buffered reading (text mode
// turns CR LF into LF), and writing to a temporary beside the target that
// closing flushes and renames over it, so the target is replaced whole or
// not at all.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "interno.h"
#include "quibio.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A path as the system takes it: UTF-16 on Windows, UTF-8 elsewhere.
#if defined(_WIN32)
using Ruta = std::wstring;
#else
using Ruta = std::string;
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
  size_t ini = 0;              // reading: first unread byte in buf
  size_t fin = 0;              // end of the bytes in buf (to read, or to write)
  uint64_t tam = 0;            // reading: the size of the file when it was opened
  uint64_t del_sistema = 0;    // reading: bytes received from the system
  Ruta destino;                // writing: the file that closing replaces
  Ruta temporal;               // writing: the temporary being written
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

#if defined(_WIN32)
std::string por_windows(DWORD e) {
  return "error de Windows " + std::to_string(e);
}
#endif

// Records the first failed step of a write.
void falla(lc_fichero &f, const char *paso, const std::string &motivo) {
  if (f.fallo.empty()) f.fallo = std::string(paso) + " (" + motivo + ")";
  f.error = true;
}

// ---- names --------------------------------------------------------------

// Text in the path's character type (the texts here are ASCII).
Ruta en_ruta(const std::string &ascii) {
  return Ruta(ascii.begin(), ascii.end());
}

// A fresh name beside destino: the same folder, a dot, the target's name
// (cut to 64 units without splitting a character), the process id, a
// counter and ".tmp".
Ruta nombre_temporal(const Ruta &destino) {
#if defined(_WIN32)
  size_t barra = destino.find_last_of(L"/\\:");
  unsigned long pid = GetCurrentProcessId();
#else
  size_t barra = destino.find_last_of('/');
  // Asked once: a child process forked later shares it, and a name taken
  // by the parent is then skipped (the temporary is created exclusively).
  static const unsigned long pid = static_cast<unsigned long>(getpid());
#endif
  size_t base = barra == Ruta::npos ? 0 : barra + 1;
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
  char sufijo[48];
  std::snprintf(sufijo, sizeof sufijo, ".%lx-%lx.tmp", pid,
                static_cast<unsigned long>(temporales.fetch_add(1, std::memory_order_relaxed)));
  return destino.substr(0, base) + en_ruta(".") + destino.substr(base, largo) + en_ruta(sufijo);
}

void borra(const Ruta &ruta) {
#if defined(_WIN32)
  _wremove(ruta.c_str());
#else
  unlink(ruta.c_str());
#endif
}

// ---- opening ------------------------------------------------------------

bool abre_lectura(lc_fichero &f, const qb_wchar *nombre, std::string &motivo) {
#if defined(_WIN32)
  FILE *fp = _wfopen(nombre, L"rb");
  if (fp == nullptr) {
    motivo = por_errno(errno);
    return false;
  }
  long long t = _filelengthi64(_fileno(fp));
  f.tam = t > 0 ? static_cast<uint64_t>(t) : 0;
#else
  Ruta ruta = quibio::a_estrecho(nombre);
  FILE *fp = std::fopen(ruta.c_str(), "rbe");
  if (fp == nullptr) {
    motivo = por_errno(errno);
    return false;
  }
  struct stat st;
  if (fstat(fileno(fp), &st) != 0) {
    motivo = por_errno(errno);
    std::fclose(fp);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    motivo = por_errno(EISDIR);
    std::fclose(fp);
    return false;
  }
  f.tam = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
#endif
  f.f = fp;
  return true;
}

// Checks the target as "w+" would (it may not be a folder nor read-only),
// then creates the temporary beside it.
bool abre_escritura(lc_fichero &f, const qb_wchar *nombre, std::string &motivo) {
#if defined(_WIN32)
  Ruta destino = nombre;
  DWORD atributos = GetFileAttributesW(nombre);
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
#else
  Ruta destino = quibio::a_estrecho(nombre);
  // lstat first: only a symbolic link needs a second look, at the file it
  // names, which keeps being the one replaced.
  struct stat st;
  bool existe = lstat(destino.c_str(), &st) == 0;
  if (existe && S_ISLNK(st.st_mode)) {
    existe = stat(destino.c_str(), &st) == 0;
    if (existe) {
      char *real = realpath(destino.c_str(), nullptr);
      if (real != nullptr) {
        destino = real;
        std::free(real);
      }
    }
  }
  if (existe) {
    if (S_ISDIR(st.st_mode)) {
      motivo = por_errno(EISDIR);
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      motivo = "no es un fichero normal";
      return false;
    }
    if (access(destino.c_str(), W_OK) != 0) {
      motivo = por_errno(errno);
      return false;
    }
  }
#endif
  for (int intento = 0; intento < 100; ++intento) {
    Ruta temporal = nombre_temporal(destino);
#if defined(_WIN32)
    int fd = _wopen(temporal.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      motivo = por_errno(errno);
      return false;
    }
    FILE *fp = _fdopen(fd, "wb");
    if (fp == nullptr) {
      motivo = por_errno(errno);
      _close(fd);
      borra(temporal);
      return false;
    }
#else
    // "x": O_CREAT | O_EXCL, "e": O_CLOEXEC (mode 0666 less the umask).
    FILE *fp = std::fopen(temporal.c_str(), "wbxe");
    if (fp == nullptr) {
      if (errno == EEXIST) continue;
      motivo = por_errno(errno);
      return false;
    }
    if (existe)
      fchmod(fileno(fp), st.st_mode & 07777);  // the new file keeps the old one's permissions
#endif
    f.f = fp;
    f.destino = destino;
    f.temporal = temporal;
    return true;
  }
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
    abierto = f->lectura ? abre_lectura(*f, nombre, motivo) : abre_escritura(*f, nombre, motivo);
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

// Flushes the temporary to disk and renames it over the target; on any
// failure, or when the file is failed, removes it instead.  True when the
// target was replaced.
bool confirma(lc_fichero &f) {
  bool bien = !f.error && !f.marcado && descarga(f);
  if (bien) {
    if (quibio::debe_fallar(quibio::Operacion::vaciado)) {
      falla(f, "fallo al vaciar a disco", "fallo provocado");
    } else if (std::fflush(f.f) != 0) {
      falla(f, "fallo al vaciar a disco", por_errno(errno));
#if defined(_WIN32)
    } else if (!FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f.f))))) {
      falla(f, "fallo al vaciar a disco", por_windows(GetLastError()));
#else
    } else if (fsync(fileno(f.f)) != 0) {
      falla(f, "fallo al vaciar a disco", por_errno(errno));
#endif
    }
    bien = !f.error;
  }
  if (std::fclose(f.f) != 0 && bien) {
    falla(f, "fallo al escribir", por_errno(errno));
    bien = false;
  }
  f.f = nullptr;
  if (bien) {
    if (quibio::debe_fallar(quibio::Operacion::renombrado)) {
      falla(f, "fallo al renombrar el temporal", "fallo provocado");
#if defined(_WIN32)
    } else if (!MoveFileExW(f.temporal.c_str(), f.destino.c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      falla(f, "fallo al renombrar el temporal", por_windows(GetLastError()));
#else
    } else if (std::rename(f.temporal.c_str(), f.destino.c_str()) != 0) {
      falla(f, "fallo al renombrar el temporal", por_errno(errno));
#endif
    }
    bien = !f.error;
  }
  if (!bien) {
    borra(f.temporal);
  } else {
#if !defined(_WIN32)
    // The rename itself reaches the disk with its folder.
    size_t barra = f.destino.find_last_of('/');
    Ruta carpeta = barra == Ruta::npos ? Ruta(".") : f.destino.substr(0, barra + 1);
    int fd = open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      fsync(fd);
      close(fd);
    }
#endif
  }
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
    if (fichero->lectura) {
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
