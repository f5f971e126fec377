// sistema_posix.cpp - the system layer on POSIX systems (Linux).  Files:
// non-blocking opening that refuses what is not a regular file; for a
// write, links followed by the system and the target's folder held open,
// in which unnamed temporaries (O_TMPFILE, named by their descriptor or
// through /proc just before the rename; a folder that refuses them is
// remembered) or named ones are made, marked with flock, renamed and
// removed; fsync of the file and of its folder, and the cleanup of
// temporaries whose lock is free; dates by stat and utimensat.  Sockets:
// sendmsg without SIGPIPE, recv, poll, the limits of SO_RCVTIMEO and
// SO_SNDTIMEO.  Random numbers from getrandom.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <mutex>
#include <set>
#include <utility>

#include "codec.h"
#include "sistema.h"

namespace zundra_sistema {

namespace {

// Folders already cleaned in this process.
std::mutex limpias_mutex;
std::set<std::pair<dev_t, ino_t> > limpias;

// A descriptor closed when it goes out of scope, unless it was handed on.
class Descriptor {
 public:
  Descriptor() = default;
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor &) = delete;
  Descriptor &operator=(const Descriptor &) = delete;

  void pon(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }
  int fd() const { return fd_; }
  int entrega() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

// Opens, in carpeta, the folder of the file that nombre names with its
// symbolic links followed, and gives that file's name there (ultimo) and
// whether it exists (then st is its lstat).  The system walks every path
// and follows every link first, the whole chain from where the link
// stands, so that its protections (protected_symlinks, the permissions
// of each folder on the way) refuse here what they would refuse to "w+";
// a link that the system followed to no file (it dangles) is then read,
// to create the file it names, as "w+" would.  False with motivo for a
// link the system refuses, a loop or a broken path.
bool resuelve(const Ruta &nombre, Descriptor &carpeta, Ruta &ultimo, struct stat &st, bool &existe,
              std::string &motivo) {
  Ruta ruta = nombre;
  for (int saltos = 0;; ++saltos) {
    const size_t base = inicio_componente(ruta);
    carpeta.pon(
        open(base == 0 ? "." : ruta.substr(0, base).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (carpeta.fd() < 0) {
      motivo = por_errno(errno);
      return false;
    }
    ultimo = ruta.substr(base);
    if (ultimo.empty()) {  // a link to "folder/"
      motivo = por_errno(EISDIR);
      return false;
    }
    if (fstatat(carpeta.fd(), ultimo.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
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
    const int seguido = openat(carpeta.fd(), ultimo.c_str(), O_PATH | O_CLOEXEC);
    if (seguido >= 0) {
      close(seguido);
    } else if (errno != ENOENT) {
      motivo = por_errno(errno);
      return false;
    }
    if (saltos >= 40) {
      motivo = por_errno(ELOOP);
      return false;
    }
    std::string destino(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    ssize_t n = readlinkat(carpeta.fd(), ultimo.c_str(), destino.data(), destino.size());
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
    ruta = destino[0] == '/' ? destino : ruta.substr(0, base) + destino;
  }
}

// Folders where an unnamed temporary was refused, as by a file system
// without O_TMPFILE: the writes that follow there in this process name
// theirs from the start instead of asking again.
std::mutex sin_anonimo_mutex;
std::set<std::pair<dev_t, ino_t> > sin_anonimo;

bool anonimo_rechazado(const struct stat &carpeta) {
  std::lock_guard<std::mutex> cerrojo(sin_anonimo_mutex);
  return sin_anonimo.count({carpeta.st_dev, carpeta.st_ino}) > 0;
}

void recuerda_rechazo(const struct stat &carpeta) {
  std::lock_guard<std::mutex> cerrojo(sin_anonimo_mutex);
  sin_anonimo.insert({carpeta.st_dev, carpeta.st_ino});
}

// Whether errno e from an O_TMPFILE opening means that the file system
// (or a kernel before it) does not make unnamed temporaries.
bool sin_tmpfile(int e) {
  return e == EOPNOTSUPP || e == EISDIR || e == EINVAL;
}

// The unnamed temporaries (O_TMPFILE) are named through /proc at the
// replacement; without /proc they are not used.
bool hay_proc() {
  static const bool hay = access("/proc/self/fd", X_OK) == 0;
  return hay;
}

// Whether linkat names an open file by its descriptor (AT_EMPTY_PATH):
// Linux 6.10 on allows it to the file's opener, older systems only to the
// privileged, who must then go through /proc.  1 yes, -1 no, 0 not known.
std::atomic<int> enlace_directo{0};

// Gives the unnamed temporary fd the name nombre in the folder carpeta
// (proc: its /proc path): 0, or -1 with errno.  The direct form saves
// walking /proc.
int enlaza(int fd, const char *proc, int carpeta, const Ruta &nombre) {
  if (enlace_directo.load(std::memory_order_relaxed) >= 0) {
    if (linkat(fd, "", carpeta, nombre.c_str(), AT_EMPTY_PATH) == 0) {
      enlace_directo.store(1, std::memory_order_relaxed);
      return 0;
    }
    if (errno != ENOENT && errno != EPERM) return -1;
  }
  if (linkat(AT_FDCWD, proc, carpeta, nombre.c_str(), AT_SYMLINK_FOLLOW) != 0) return -1;
  // Refused where /proc works: the system does not allow the direct form.
  if (enlace_directo.load(std::memory_order_relaxed) == 0) {
    enlace_directo.store(-1, std::memory_order_relaxed);
  }
  return 0;
}

// A writer holds an exclusive flock on its temporary for as long as it
// lives; a temporary whose lock is free was left by a writer that died.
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

// The unnamed temporary of a folder; a refusal leaves errno.
Mango abre_anonimo(Mango carpeta, uint32_t permisos) {
  return openat(carpeta, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, static_cast<mode_t>(permisos));
}

}  // namespace

const char *convierte(const qb_wchar *nombre, Ruta &ruta) {
  // One pass, into room for the longest form (3 bytes a unit).
  const size_t n = zundra_codec::longitud(nombre);
  size_t total = 0;
  ruta.resize(3 * n);
  const size_t estado =
      zundra_codec::utf16_a_utf8_estricto(nombre, n, ruta.data(), ruta.size(), &total);
  ruta.resize(total);
  if (estado != zundra_codec::kBienFormado) {
    return "el nombre lleva un surrogate UTF-16 suelto, que no tiene forma UTF-8";
  }
  if (ruta.find("\xEF\xBF\xBD") != Ruta::npos) {
    return "el nombre lleva U+FFFD, lo que queda de bytes que no eran UTF-8: nombraria otro "
           "fichero";
  }
  return nullptr;
}

size_t inicio_componente(const Ruta &ruta) {
  size_t barra = ruta.find_last_of('/');
  return barra == Ruta::npos ? 0 : barra + 1;
}

namespace {

uint64_t azar() {
  uint64_t v = 0;
  if (getrandom(&v, sizeof v, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof v)) return v;
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (static_cast<uint64_t>(getpid()) << 32) ^ static_cast<uint64_t>(t.tv_nsec) ^
         (static_cast<uint64_t>(t.tv_sec) << 20);
}

bool abre_lectura(const Ruta &ruta, Abierto &t, uint64_t *tam, std::string &motivo) {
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
  *tam = static_cast<uint64_t>(st.st_size);
  t.mango = fd;
  return true;
}

bool lee(Abierto &t, void *destino, size_t num, size_t *leidos) {
  auto *d = static_cast<char *>(destino);
  size_t hecho = 0;
  while (hecho < num) {
    ssize_t n = read(t.mango, d + hecho, num - hecho);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *leidos = hecho;
      return n == 0;
    }
    hecho += static_cast<size_t>(n);
  }
  *leidos = hecho;
  return true;
}

bool escribe(Abierto &t, const void *origen, size_t num, std::string &motivo) {
  auto *o = static_cast<const char *>(origen);
  while (num > 0) {
    ssize_t n = write(t.mango, o, num);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      motivo = por_errno(n < 0 ? errno : EIO);
      return false;
    }
    o += n;
    num -= static_cast<size_t>(n);
  }
  return true;
}

bool cierra(Abierto &t, std::string *motivo) {
  // The descriptor is gone whatever close says (Linux): never retried.
  const int fd = t.mango;
  t.mango = kSinMango;
  if (close(fd) == 0 || errno == EINTR) return true;
  if (motivo != nullptr) *motivo = por_errno(errno);
  return false;
}

// 0 when the caller may write the existing target (st, named destino in
// carpeta) as "w+" would, else the reason: settled from the temporary's
// owner (propio, the identity the system checks) where the owner's bits
// decide, by the system otherwise (other owners, access lists,
// privileges).
int escribible(int carpeta, const Ruta &destino, const struct stat &st, const struct stat &propio) {
  if (st.st_uid == propio.st_uid && (st.st_mode & S_IWUSR) != 0) return 0;
  return faccessat(carpeta, destino.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

bool crea_temporal(const Ruta &nombre, Abierto &t, std::string &motivo) {
  // A symbolic link keeps pointing at the file it names, which is the one
  // replaced (or created, for a dangling link).  Its folder stays open:
  // everything after this happens in it.
  Descriptor carpeta;
  Ruta destino;
  struct stat st, dir;
  bool existe = false;
  if (!resuelve(nombre, carpeta, destino, st, existe, motivo)) return false;
  if (existe) {
    if (S_ISDIR(st.st_mode)) {
      motivo = por_errno(EISDIR);
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      motivo = no_es_normal("no se reemplaza");
      return false;
    }
  }
  if (fstat(carpeta.fd(), &dir) != 0) {
    motivo = por_errno(errno);
    return false;
  }
  // Created with the old file's permissions, which the umask usually
  // leaves whole: then no fchmod is needed.
  const mode_t modo = existe ? (st.st_mode & 0777) : 0666;
  int fd = -1;
  Ruta temporal;
  struct stat propio {};
  bool visto = false;
  // An unnamed temporary, named only just before the rename: a writer
  // killed before then leaves nothing behind.  A refusal is remembered
  // for the folder (an injected one too: it plays a file system without
  // O_TMPFILE).
  if (hay_proc() && !anonimo_rechazado(dir)) {
    fd = metodos().abre_anonimo(carpeta.fd(), modo);
    if (fd >= 0) {
      flock(fd, LOCK_EX);  // the mark, once it has a name
    } else if (sin_tmpfile(errno)) {
      recuerda_rechazo(dir);
    }
  }
  for (int intento = 0; fd < 0 && intento < 100; ++intento) {
    temporal = nombre_temporal(destino);
    fd = openat(carpeta.fd(), temporal.c_str(),
                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, modo);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      motivo = por_errno(errno);
      return false;
    }
    // The mark; a cleaner that took the lock between the creation and
    // here has removed the file: start again with another name.
    visto = flock(fd, LOCK_EX) == 0 && fstat(fd, &propio) == 0 && propio.st_nlink > 0;
    if (!visto) {
      close(fd);
      fd = -1;
    }
  }
  if (fd < 0) {
    motivo = "no queda un nombre temporal libre";
    return false;
  }
  if (existe) {
    // The temporary tells who writes and what the umask left.
    const int e =
        !visto && fstat(fd, &propio) != 0 ? errno : escribible(carpeta.fd(), destino, st, propio);
    if (e != 0) {
      close(fd);
      if (!temporal.empty()) unlinkat(carpeta.fd(), temporal.c_str(), 0);
      motivo = por_errno(e);
      return false;
    }
  }
  // Moved, not copied: nothing may allocate (and throw) once the
  // temporary exists without its owner knowing its name.
  t.mango = fd;
  t.carpeta = carpeta.entrega();
  // The new file keeps the old one's permissions (given before the flush).
  if (existe && (propio.st_mode & 07777) != (st.st_mode & 07777)) t.permisos = st.st_mode & 07777;
  t.destino = std::move(destino);
  t.temporal = std::move(temporal);
  return true;
}

bool vacia_a_disco(Abierto &t, std::string &motivo) {
  if ((t.permisos == 0 || fchmod(t.mango, t.permisos) == 0) && fsync(t.mango) == 0) return true;
  motivo = por_errno(errno);
  return false;
}

bool nombra_temporal(Abierto &t, std::string &motivo) {
  if (!t.temporal.empty()) return true;
  char proc[40];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", t.mango);
  for (int intento = 0; intento < 100; ++intento) {
    Ruta nombre = nombre_temporal(t.destino);
    if (enlaza(t.mango, proc, t.carpeta, nombre) == 0) {
      t.temporal = std::move(nombre);  // no allocation once the name exists
      return true;
    }
    if (errno != EEXIST) {
      motivo = por_errno(errno);
      return false;
    }
  }
  motivo = "no queda un nombre libre";
  return false;
}

bool reemplaza(Abierto &t, std::string &motivo) {
  if (renameat(t.carpeta, t.temporal.c_str(), t.carpeta, t.destino.c_str()) == 0) return true;
  motivo = por_errno(errno);
  return false;
}

void borra_temporal(Abierto &t) {
  if (!t.temporal.empty() && t.carpeta != kSinMango) unlinkat(t.carpeta, t.temporal.c_str(), 0);
}

void termina_carpeta(Abierto &t, bool confirmado) {
  // The folder's own descriptor is a path only: the flush and the listing
  // need it open for reading.
  if (t.carpeta == kSinMango) return;
  int fd = openat(t.carpeta, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  if (confirmado) fsync(fd);  // the rename itself reaches the disk with its folder
  limpia_carpeta(fd);
  close(fd);
}

void suelta_carpeta(Abierto &t) {
  if (t.carpeta == kSinMango) return;
  close(t.carpeta);
  t.carpeta = kSinMango;
}

bool fecha_de(const Ruta &ruta, int64_t *segundos) {
  struct stat st;
  if (stat(ruta.c_str(), &st) != 0) return false;
  *segundos = static_cast<int64_t>(st.st_mtim.tv_sec);
  return true;
}

bool pon_fecha(const Ruta &ruta, int64_t segundos) {
  struct timespec tiempos[2];
  tiempos[0].tv_sec = 0;
  tiempos[0].tv_nsec = UTIME_OMIT;  // access time left as it is
  tiempos[1].tv_sec = static_cast<time_t>(segundos);
  tiempos[1].tv_nsec = 0;
  return utimensat(AT_FDCWD, ruta.c_str(), tiempos, 0) == 0;
}

bool sockets_listos() {
  return true;
}

int plazo_ms(Zocalo s, bool leer) {
  timeval tv{};
  socklen_t n = sizeof tv;
  if (getsockopt(s, SOL_SOCKET, leer ? SO_RCVTIMEO : SO_SNDTIMEO, &tv, &n) != 0) return -1;
  if (tv.tv_sec <= 0 && tv.tv_usec <= 0) return -1;
  long long ms = static_cast<long long>(tv.tv_sec) * 1000 + (tv.tv_usec + 999) / 1000;
  return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

// After a send (leer false) or receive on s that failed, by errno.
// EAGAIN from a blocking socket means that the caller's limit ran out
// (SO_RCVTIMEO, SO_SNDTIMEO); a socket the caller made non-blocking, or
// a blocking one with no limit (which should never give EAGAIN), is to
// be waited on.
Estado tras_error(Zocalo s, bool leer) {
  if (errno == EINTR) return Estado::interrumpido;
  if (errno != EAGAIN && errno != EWOULDBLOCK) return Estado::fallo;
  int estado = fcntl(s, F_GETFL);
  if (estado == -1) return Estado::fallo;
  if ((estado & O_NONBLOCK) == 0 && plazo_ms(s, leer) >= 0) return Estado::plazo;
  return Estado::esperar;
}

Estado envia(Zocalo s, const Pieza *piezas, int n, size_t *enviados) {
  iovec v[4];
  if (n > 4) n = 4;
  for (int i = 0; i < n; ++i) v[i] = {const_cast<void *>(piezas[i].datos), piezas[i].largo};
  msghdr m{};
  m.msg_iov = v;
  m.msg_iovlen = static_cast<decltype(m.msg_iovlen)>(n);
  ssize_t r = sendmsg(s, &m, MSG_NOSIGNAL);
  if (r < 0) return tras_error(s, false);
  *enviados = static_cast<size_t>(r);
  return Estado::hecho;
}

Estado recibe(Zocalo s, void *destino, size_t n, size_t *recibidos) {
  ssize_t r = recv(s, destino, n, 0);
  if (r == 0) return Estado::cerrado;
  if (r < 0) return tras_error(s, true);
  *recibidos = static_cast<size_t>(r);
  return Estado::hecho;
}

Estado espera(Zocalo s, bool leer, int ms) {
  pollfd p{s, static_cast<short>(leer ? POLLIN : POLLOUT), 0};
  int r = poll(&p, 1, ms);
  if (r > 0) return Estado::hecho;
  if (r == 0) return Estado::plazo;
  return errno == EINTR ? Estado::interrumpido : Estado::fallo;
}

int64_t ahora_ms() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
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
