// The versions of what a benchmark program was built with and runs on (the
// compiler, the C library, cereal and libdeflate when the program has
// them), for the table's notes: name and version pairs.
#ifndef BENCH_VERSIONES_H
#define BENCH_VERSIONES_H

#include <string>
#include <utility>
#include <vector>

#if defined(__GLIBC__)
#include <gnu/libc-version.h>
#endif
#ifdef BENCH_CON_CEREAL
#include <cereal/version.hpp>
#endif

namespace bench {

inline std::vector<std::pair<std::string, std::string>> versiones() {
  std::vector<std::pair<std::string, std::string>> v;
#if defined(__clang__)
  v.emplace_back("version_compilador", "clang " __clang_version__);
#elif defined(__GNUC__)
  v.emplace_back("version_compilador", "g++ " __VERSION__);
#endif
#if defined(__GLIBC__)
  v.emplace_back("version_glibc", gnu_get_libc_version());
#endif
#ifdef BENCH_CON_CEREAL
  v.emplace_back("version_cereal", std::to_string(CEREAL_VERSION_MAJOR) + "." +
                                       std::to_string(CEREAL_VERSION_MINOR) + "." +
                                       std::to_string(CEREAL_VERSION_PATCH));
#endif
#ifdef LIBDEFLATE_VERSION_STRING
  v.emplace_back("version_libdeflate", LIBDEFLATE_VERSION_STRING);
#endif
  return v;
}

}  // namespace bench

#endif
