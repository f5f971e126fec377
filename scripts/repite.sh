#!/usr/bin/env bash
# Runs test programs again and again, several copies at once on few cores,
# to show that their verdicts hold under load on a small machine:
#
#   scripts/repite.sh BUILD_DIR [PROGRAM...] [-- TEST_ARGS...]
#
# For each PROGRAM (a name in BUILD_DIR/bin, without .exe), ROUNDS rounds
# are run; each round starts COPIES copies of the program at once, all
# pinned with taskset to the cores CPUS, each copy in a fresh empty working
# directory of its own (as ctest runs them in <build>/generated, but
# unshared) that holds only the pages the build copies there for the
# tests (formatos.md, for test_fundix).  TEST_ARGS go to every run (e.g. --gtest_filter=Fallos.*).
# A Windows build (BUILD_DIR/bin holds PROGRAM.exe) runs under wine
# through scripts/wine-run.sh, in the prefix $ZUNDRA_WINEPREFIX (default
# build/wineprefix), or for the 64-bit build through wine-run64.sh, in
# $ZUNDRA_WINEPREFIX64 (default build/wineprefix64); the script starts
# the prefix's wineserver pinned to the same cores and stops it at the end.
#
# Without PROGRAMs it runs the programs that use sockets or files:
#   test_fallos test_fundix test_quibio test_fistruct test_concurrencia
#   test_grandes test_quibdir test_quibtxt test_codec test_apt2dgen test_utilgen_includes
#   test_utilgen_literales prueba_verbix
#
# Settings (environment):
#   ROUNDS   rounds per program (default 20)
#   COPIES   copies at once per round (default 4)
#   CPUS     cores for taskset (default 0,1)
#   LIMIT    seconds one run may take before it counts as failed (default 1800)
#   SCRATCH  folder for the working directories and the logs of failed
#            runs (default a new folder under ${TMPDIR:-/tmp})
#
# Prints one line per program (runs, passed, failed) and the log of each
# failed run; exits 1 when any run failed.
set -uo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)

if [ $# -lt 1 ]; then
  sed -n '2,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//'
  exit 2
fi
build=$(cd "$1" && pwd) || exit 2
shift
programas=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  programas+=("$1")
  shift
done
[ "${1:-}" = "--" ] && shift
argumentos=("$@")
if [ ${#programas[@]} -eq 0 ]; then
  programas=(test_fallos test_fundix test_quibio test_fistruct test_concurrencia
             test_grandes test_quibdir test_quibtxt test_codec test_apt2dgen test_utilgen_includes
             test_utilgen_literales prueba_verbix)
fi

rondas=${ROUNDS:-20}
copias=${COPIES:-4}
cpus=${CPUS:-0,1}
limite=${LIMIT:-1800}
scratch=${SCRATCH:-$(mktemp -d "${TMPDIR:-/tmp}/repite.XXXXXX")}
mkdir -p "$scratch"

windows=0
if [ -e "$build/bin/${programas[0]}.exe" ]; then
  windows=1
  export ZUNDRA_WINEPREFIX=${ZUNDRA_WINEPREFIX:-$raiz/build/wineprefix}
  export ZUNDRA_WINEPREFIX64=${ZUNDRA_WINEPREFIX64:-$raiz/build/wineprefix64}
  # The build's own wine script (the 64-bit build's runs in its prefix).
  vino=$raiz/scripts/wine-run.sh
  if grep -q '^CMAKE_TOOLCHAIN_FILE:.*mingw-x86_64\.cmake$' "$build/CMakeCache.txt" 2>/dev/null; then
    vino=$raiz/scripts/wine-run64.sh
  fi
  taskset -c "$cpus" "$vino" --start
  trap '"$vino" --stop' EXIT
fi

# One run: program $1, copy $3 of round $2; leaves its log when it fails.
corre() {
  local prog=$1 ronda=$2 copia=$3
  local dir=$scratch/$prog.$copia log=$scratch/$prog.$ronda.$copia.log
  rm -rf "$dir" && mkdir -p "$dir"
  cp "$build/generated/formatos.md" "$dir/"
  local orden=("$build/bin/$prog")
  if [ $windows = 1 ]; then
    orden=("$vino" "$build/bin/$prog.exe")
  fi
  (cd "$dir" && timeout -k 10 "$limite" taskset -c "$cpus" "${orden[@]}" "${argumentos[@]}") \
    >"$log" 2>&1
  local estado=$?
  if [ $estado = 0 ]; then
    rm -f "$log"
    return 0
  fi
  echo "exit status $estado" >>"$log"  # 124: over LIMIT
  return 1
}

fallos_totales=0
printf '%s: %s rounds of %s copies on cores %s, scratch %s\n' \
  "$build" "$rondas" "$copias" "$cpus" "$scratch"
for prog in "${programas[@]}"; do
  ext=""
  [ $windows = 1 ] && ext=.exe
  if [ ! -x "$build/bin/$prog$ext" ]; then
    echo "$prog: no $build/bin/$prog$ext" >&2
    exit 2
  fi
  bien=0 mal=0
  for ((r = 1; r <= rondas; r++)); do
    pids=()
    for ((c = 1; c <= copias; c++)); do
      corre "$prog" "$r" "$c" &
      pids+=($!)
    done
    for p in "${pids[@]}"; do
      if wait "$p"; then bien=$((bien + 1)); else mal=$((mal + 1)); fi
    done
  done
  printf '%-20s %4d runs  %4d passed  %4d failed\n' "$prog" $((bien + mal)) $bien $mal
  fallos_totales=$((fallos_totales + mal))
  for ((c = 1; c <= copias; c++)); do rm -rf "${scratch:?}/$prog.$c"; done
done

if [ $fallos_totales -eq 0 ]; then
  rmdir "$scratch" 2>/dev/null
  exit 0
fi
for log in "$scratch"/*.log; do
  printf '\n=== %s\n' "$log"
  grep -E -A8 'Failure$|^\[  FAILED  \]|exit status' "$log" | head -60
done
exit 1
