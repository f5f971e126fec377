#!/usr/bin/env bash
# Installs what building and testing zundra needs on Debian 12, once:
# packages already present are not asked for again.
#   scripts/setup.sh           the toolchains, wine, GoogleTest, clang (fuzzing)
#   scripts/setup.sh --bench   also Google Benchmark, the reference libraries and
#                              matplotlib (the benchmark chart)
set -euo pipefail

# The Windows builds (32-bit and 64-bit) compile with clang and link with
# lld (which fills the delay-import directory), using the mingw-w64 gcc's
# headers, runtime and libstdc++; llvm brings llvm-dlltool and
# llvm-readobj.  groff and col (bsdextrautils) render zreg's manual page
# as text.  wine32 runs the 32-bit programs, wine64 the 64-bit ones
# (and, in a 64-bit prefix, the 32-bit ones through WoW64).  lintian
# judges the Debian packages, gdb shows their symbol files at work.
# python3 and pytest test the Python package.
packages=(cmake ninja-build g++ gcc make clang lld llvm libclang-rt-14-dev libgtest-dev lintian gdb
          g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686
          g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
          wine wine32:i386 wine64 pkg-config groff-base bsdextrautils python3 python3-pytest)
if [[ "${1:-}" == "--bench" ]]; then
  packages+=(libbenchmark-dev zlib1g-dev libdeflate-dev libcereal-dev python3
            python3-matplotlib)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]} == 0)); then
  exit 0
fi
sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo=sudo; fi
echo "setup: installing ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
