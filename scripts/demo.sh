#!/usr/bin/env bash
# The main job, end to end: builds zundra, runs the sample generator on
# examples/muestra.txt, then compiles the C module it wrote together with
# examples/usa_muestra.c and runs the result.  Once with the Linux build,
# once with the Windows build under wine.  Does its own set-up.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)
export ZUNDRA_WINEPREFIX=${ZUNDRA_WINEPREFIX:-$PWD/build/wineprefix}
flags=(-std=c99 -Wall -Wextra -pedantic -Werror -Wno-overlength-strings)

echo "=== Linux"
cmake --preset native >/dev/null
cmake --build --preset native -j"$jobs" --target genmuestra
out=build/demo/native
rm -rf "$out" && mkdir -p "$out"
build/native/bin/genmuestra examples/muestra.txt "$out"
gcc "${flags[@]}" -Isiblings -I"$out" -o "$out/usa_muestra" examples/usa_muestra.c \
  -Lbuild/native/bin -ltablix -lquibstr -lqbassert
LD_LIBRARY_PATH=build/native/bin "$out/usa_muestra"

echo "=== Windows (under wine)"
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j"$jobs" --target genmuestra
out=build/demo/windows
rm -rf "$out" && mkdir -p "$out"
scripts/wine-run.sh --start
scripts/wine-run.sh build/mingw/bin/genmuestra.exe examples/muestra.txt "$out"
i686-w64-mingw32-gcc-posix "${flags[@]}" -Isiblings -I"$out" -o build/mingw/bin/usa_muestra.exe \
  examples/usa_muestra.c -Lbuild/mingw/lib -ltablix -lquibstr -lqbassert -static-libgcc
scripts/wine-run.sh build/mingw/bin/usa_muestra.exe
scripts/wine-run.sh --stop
echo "=== The sample generator's output compiled and ran on both targets"
