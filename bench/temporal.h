// A temporary folder for the benchmarks that write files.  On Linux it is
// made in /dev/shm when that is there (a RAM file system), so the figures
// measure the writers and readers rather than the disk; ZUNDRA_BENCH_TMP
// names another parent folder.
#ifndef BENCH_TEMPORAL_H
#define BENCH_TEMPORAL_H

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace bench {

// A folder of its own under the system's temporary folder, removed with
// everything in it when the object goes.
class CarpetaTemporal {
 public:
  CarpetaTemporal() {
    const auto marca = std::chrono::steady_clock::now().time_since_epoch().count();
    ruta_ = padre() / ("zundra-bench-" + std::to_string(static_cast<long long>(marca)));
    std::filesystem::create_directories(ruta_);
  }
  ~CarpetaTemporal() {
    std::error_code ec;
    std::filesystem::remove_all(ruta_, ec);
  }
  CarpetaTemporal(const CarpetaTemporal &) = delete;
  CarpetaTemporal &operator=(const CarpetaTemporal &) = delete;

  // The narrow path of a file named nombre in the folder.
  std::string fichero(const char *nombre) const { return (ruta_ / nombre).string(); }

 private:
  static std::filesystem::path padre() {
    if (const char *elegido = std::getenv("ZUNDRA_BENCH_TMP"); elegido != nullptr && *elegido)
      return elegido;
#if defined(__linux__)
    std::error_code ec;
    if (std::filesystem::is_directory("/dev/shm", ec)) return "/dev/shm";
#endif
    return std::filesystem::temp_directory_path();
  }

  std::filesystem::path ruta_;
};

}  // namespace bench

#endif
