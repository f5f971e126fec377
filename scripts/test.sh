#!/usr/bin/env bash
# Checks the sources first: in the libraries, no system file or socket
# call outside the system layer and no include of another library's
# private header; in the libraries, tests, fuzz targets and benchmarks, no
# choice of system inside a function body; and that no exception can leave
# an export.  Then builds zundra and runs every test: natively (with the
# install and package checks: the Debian packages judged by lintian, any
# error or warning failing the run; the Python package's pytest among
# them; and builds the release libraries, warnings as errors), as 32-bit
# Windows DLLs under wine (on a 32-bit prefix, and again on a 64-bit
# prefix through WoW64), as 64-bit Windows DLLs under 64-bit wine (with the
# records exchanged between the three builds), natively again under
# AddressSanitizer and UndefinedBehaviorSanitizer, the concurrency tests
# under ThreadSanitizer, and each fuzz target for a bounded time.  Does its own set-up.
#   ZUNDRA_FUZZ_SECONDS   seconds per fuzz target (default 30)
# Wine prefixes, each made on first use: ZUNDRA_WINEPREFIX (32-bit build,
# WINEARCH=win32), ZUNDRA_WINEPREFIX_WOW64 (32-bit build, 64-bit prefix),
# ZUNDRA_WINEPREFIX64 (64-bit build); by default under build/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)
export ZUNDRA_WINEPREFIX=${ZUNDRA_WINEPREFIX:-$PWD/build/wineprefix}
export ZUNDRA_WINEPREFIX64=${ZUNDRA_WINEPREFIX64:-$PWD/build/wineprefix64}
wow64_prefix=${ZUNDRA_WINEPREFIX_WOW64:-$PWD/build/wineprefix-wow64}
fuzz_seconds=${ZUNDRA_FUZZ_SECONDS:-30}
# Under wine a test program now and then does not end after its last line
# (seen once in many runs: a 64-bit test that had passed all its cases
# hung at exit until ctest's limit).  A test under wine that runs out of
# time is run once more; one that times out twice fails.  (A program that
# wine failed to start at all is started again by scripts/wine-run.sh
# itself.)  The native, sanitizer and fuzz steps retry nothing.
wine_ctest=(ctest --repeat after-timeout:2)

step() { printf '\n=== %s\n' "$*"; }

# The source checks each print their findings as file:line; all three run
# before the run stops on any of them.
fuente_mal=0
step "No system file or socket call outside the system layer (library sources)"
scripts/llamadas_al_sistema.py || fuente_mal=1
step "No include of another library's private header (library sources)"
scripts/cabeceras_privadas.py || fuente_mal=1
step "No choice of system inside a function body (libraries, tests, fuzz, benchmarks)"
scripts/sistema_fuera_de_funciones.py || fuente_mal=1
if ((fuente_mal)); then
  echo "The source checks above found faults." >&2
  exit 1
fi

step "No exception can leave an export (the libraries' LLVM IR: Linux, 32-bit and 64-bit Windows)"
cmake -S . -B build/excepciones -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
  -DZUNDRA_TESTS=OFF -DZUNDRA_EXAMPLES=OFF >/dev/null
scripts/ninguna_excepcion_sale.py build/excepciones -j"$jobs"
for arq in i686 x86_64; do
  cmake -S . -B "build/excepciones-$arq" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="cmake/mingw-$arq.cmake" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
    -DZUNDRA_TESTS=OFF -DZUNDRA_EXAMPLES=OFF >/dev/null
  scripts/ninguna_excepcion_sale.py "build/excepciones-$arq" -j"$jobs"
done

step "Linux build and tests"
cmake --preset native >/dev/null
cmake --build --preset native -j"$jobs"
ctest --preset native -j"$jobs"

step "Linux release build (-O3 inlines further, and GCC warns of more there)"
cmake --preset release -B build/release-check -DZUNDRA_WERROR=ON >/dev/null
cmake --build build/release-check -j"$jobs"

step "Windows (mingw-w64, i686) build and tests under wine, 32-bit prefix"
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j"$jobs"
ZUNDRA_WINEARCH=win32 "${wine_ctest[@]}" --preset mingw -j"$jobs"

step "Windows (mingw-w64, i686) tests under wine, 64-bit prefix (WoW64)"
ZUNDRA_WINEARCH=win64 ZUNDRA_WINEPREFIX=$wow64_prefix "${wine_ctest[@]}" --preset mingw -j"$jobs"

step "Windows (mingw-w64, x86-64) build and tests under 64-bit wine, records across the builds"
# The records test runs the cruce programs of the two builds above.
cmake --preset win64 -DZUNDRA_CRUCE_NATIVO="$PWD/build/native/bin/cruce" \
  -DZUNDRA_CRUCE_WIN32="$PWD/build/mingw/bin/cruce.exe" >/dev/null
cmake --build --preset win64 -j"$jobs"
ZUNDRA_CRUCE_OBLIGATORIO=1 "${wine_ctest[@]}" --preset win64 -j"$jobs"

step "Linux tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j"$jobs"
# The compile checks build plain programs against the instrumented
# libraries, the header tests use no library at all, and the package test
# loads the libraries into a plain python3 (which the address sanitizer's
# runtime must come before); all three are proven by the plain builds above.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --preset sanitize -j"$jobs" -E '^(compile|cabeceras)_|^paquete$'

step "Linux concurrency tests under ThreadSanitizer"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j"$jobs" --target test_concurrencia
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --preset tsan -R '^test_concurrencia$'

if compgen -G "fuzz/*.cpp" >/dev/null; then
  step "Fuzz targets, ${fuzz_seconds} s each"
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j"$jobs"
  scripts/fuzz.sh build/fuzz "$fuzz_seconds"
fi
step "All tests passed"
