#!/usr/bin/env bash
# The main job, end to end: builds zundra, runs the sample generator on
# examples/muestra.txt, then compiles the C module it wrote together with
# examples/usa_muestra.c and runs the result: with the Linux build, then
# with the 32-bit and the 64-bit Windows builds under wine.  Does its own
# set-up.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)
export ZUNDRA_WINEPREFIX=${ZUNDRA_WINEPREFIX:-$PWD/build/wineprefix}
export ZUNDRA_WINEPREFIX64=${ZUNDRA_WINEPREFIX64:-$PWD/build/wineprefix64}
# The 32-bit build's prefix is a 32-bit one, as scripts/test.sh first makes
# and uses it (the 64-bit build's is always 64-bit).
export ZUNDRA_WINEARCH=${ZUNDRA_WINEARCH:-win32}
flags=(-std=c99 -Wall -Wextra -pedantic -Werror -Wno-overlength-strings)

# The message of muestra.txt, as the generator reads it (\\ is one
# backslash), and a check that a compiled program printed it back exactly
# on its first line (CR LF from a Windows program is read as LF).
mensaje=$(sed -n 's/^mensaje = //p' examples/muestra.txt | sed 's/\\\\/\\/g')
imprime_el_mensaje() {
  local primera
  primera=$(head -n 1 "$1" | tr -d '\r')
  if [[ "$primera" != "$mensaje" ]]; then
    printf 'the compiled module prints\n  %s\ninstead of the message of muestra.txt\n  %s\n' \
      "$primera" "$mensaje" >&2
    return 1
  fi
  echo "the compiled module prints the message of muestra.txt exactly"
}

echo "=== Linux"
cmake --preset native >/dev/null
cmake --build --preset native -j"$jobs" --target genmuestra
out=build/demo/native
rm -rf "$out" && mkdir -p "$out"
build/native/bin/genmuestra examples/muestra.txt "$out"
gcc "${flags[@]}" -Isiblings -I"$out" -o "$out/usa_muestra" examples/usa_muestra.c \
  -Lbuild/native/bin -ltablix -lquibstr -lqbassert
LD_LIBRARY_PATH=build/native/bin "$out/usa_muestra" | tee "$out/salida.txt"
imprime_el_mensaje "$out/salida.txt"

# The Windows half, for each Windows build: preset, mingw-w64 triple
# (its gcc compiles the module as a Windows user would), wine script.
for build in "mingw i686-w64-mingw32 wine-run.sh" "win64 x86_64-w64-mingw32 wine-run64.sh"; do
  read -r preset triple wine_run <<<"$build"
  echo "=== Windows, $triple (under wine)"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$jobs" --target genmuestra
  out=build/demo/$preset
  rm -rf "$out" && mkdir -p "$out"
  scripts/$wine_run --start
  scripts/$wine_run "build/$preset/bin/genmuestra.exe" examples/muestra.txt "$out"
  "$triple-gcc-posix" "${flags[@]}" -Isiblings -I"$out" -o "build/$preset/bin/usa_muestra.exe" \
    examples/usa_muestra.c -L"build/$preset/lib" -ltablix -lquibstr -lqbassert -static-libgcc
  scripts/$wine_run "build/$preset/bin/usa_muestra.exe" | tee "$out/salida.txt"
  imprime_el_mensaje "$out/salida.txt"
  scripts/$wine_run --stop
done
echo "=== The sample generator's output compiled and ran on Linux and both Windows builds"
