// Temporary folders for the benchmarks that write files, one for each kind
// of place a file row runs on:
//  - tmpfs (a RAM file system): /dev/shm when it is there, so the figures
//    measure the writers and readers rather than the disk; ZUNDRA_BENCH_TMP
//    names another parent folder;
//  - disk: ZUNDRA_BENCH_DISK, else the folder the build compiled in
//    (BENCH_CARPETA_DISCO, under the build tree), else the working folder;
//    there a durable write pays for the device's flushes.
// Each folder says which file system holds it, for the table.
#ifndef BENCH_TEMPORAL_H
#define BENCH_TEMPORAL_H

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#if defined(__linux__)
#include <sys/vfs.h>
#endif

namespace bench {

enum class Sitio { tmpfs, disco };

inline const char *nombre_sitio(Sitio s) {
  return s == Sitio::tmpfs ? "tmpfs" : "disco";
}

// The name of the file system that holds ruta ("ext4", "tmpfs", ...), or
// "unknown"; and the RAM file system's folder where the system has one
// (else the temporary folder).
#if defined(__linux__)
inline std::string sistema_de_ficheros(const std::filesystem::path &ruta) {
  struct statfs s;
  if (statfs(ruta.c_str(), &s) != 0) return "unknown";
  switch (static_cast<unsigned long>(s.f_type)) {
    case 0x01021994ul:
      return "tmpfs";
    case 0x858458f6ul:
      return "ramfs";
    case 0xef53ul:
      return "ext4";  // ext2, ext3 and ext4 share the magic
    case 0x58465342ul:
      return "xfs";
    case 0x9123683eul:
      return "btrfs";
    case 0xf2f52010ul:
      return "f2fs";
    case 0x2fc12fc1ul:
      return "zfs";
    case 0x794c7630ul:
      return "overlay";
    case 0x6969ul:
      return "nfs";
    case 0x65735546ul:
      return "fuse";
    default: {
      char b[32];
      std::snprintf(b, sizeof b, "0x%lx", static_cast<unsigned long>(s.f_type));
      return b;
    }
  }
}

inline std::filesystem::path carpeta_en_memoria() {
  std::error_code ec;
  if (std::filesystem::is_directory("/dev/shm", ec)) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}
#else
inline std::string sistema_de_ficheros(const std::filesystem::path &) {
  return "unknown";
}

inline std::filesystem::path carpeta_en_memoria() {
  return std::filesystem::temp_directory_path();
}
#endif

// Whether the file system keeps its files in memory only.
inline bool es_memoria(const std::string &sistema) {
  return sistema == "tmpfs" || sistema == "ramfs";
}

// A folder of its own under the parent of the given kind, removed with
// everything in it when the object goes.
class CarpetaTemporal {
 public:
  explicit CarpetaTemporal(Sitio sitio = Sitio::tmpfs) {
    const auto marca = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::filesystem::path base = sitio == Sitio::tmpfs ? padre_tmpfs() : padre_disco();
    ruta_ = base / ("zundra-bench-" + std::to_string(static_cast<long long>(marca)));
    std::filesystem::create_directories(ruta_);
    sistema_ = sistema_de_ficheros(ruta_);
  }
  ~CarpetaTemporal() {
    std::error_code ec;
    std::filesystem::remove_all(ruta_, ec);
  }
  CarpetaTemporal(const CarpetaTemporal &) = delete;
  CarpetaTemporal &operator=(const CarpetaTemporal &) = delete;

  // The narrow path of a file named nombre in the folder.
  std::string fichero(const char *nombre) const { return (ruta_ / nombre).string(); }
  std::string ruta() const { return ruta_.string(); }
  // The file system that holds the folder.
  const std::string &sistema() const { return sistema_; }

 private:
  static std::filesystem::path padre_tmpfs() {
    if (const char *elegido = std::getenv("ZUNDRA_BENCH_TMP"); elegido != nullptr && *elegido)
      return elegido;
    return carpeta_en_memoria();
  }
  static std::filesystem::path padre_disco() {
    if (const char *elegido = std::getenv("ZUNDRA_BENCH_DISK"); elegido != nullptr && *elegido)
      return elegido;
#if defined(BENCH_CARPETA_DISCO)
    return BENCH_CARPETA_DISCO;
#else
    return std::filesystem::current_path();
#endif
  }

  std::filesystem::path ruta_;
  std::string sistema_;
};

}  // namespace bench

#endif
