#!/usr/bin/env bash
# Shows whether a change made any of our benchmark rows slower
# (docs/benchmarks.md, "Comparing two revisions"):
#   scripts/bench_compara.sh [options] BASE [OTHER]
# builds the benchmarks (release) of revision BASE in a temporary git
# worktree and of OTHER (default: the working tree, uncommitted changes
# included) with the same flags, runs each benchmark program of the two
# builds in alternation (base, new, base, new, ...), and prints per row the
# median of each side, the ratio and a verdict (bench/compara.py).
#   --threshold PCT   a row of ours slower by more than PCT percent fails
#                     (default 10)
#   --rounds N        runs of each program per side (default 5)
#   --filter REGEX    only the native benchmarks that match (Google
#                     Benchmark's --benchmark_filter), to rerun a few rows
#   --windows         also the 32-bit Windows bench_windows under wine
# Exit status: 0 none of our rows is slower, 1 some is, 2 an error (a build
# or a benchmark failed).
#   ZUNDRA_BENCH_CPUS         pins every run to these cores (taskset -c list)
#   ZUNDRA_BENCH_JOBS         build jobs (default: the number of cores)
#   ZUNDRA_BENCH_MIN_TIME     seconds per benchmark and run (default 0.1)
#   ZUNDRA_BENCH_WINDOWS_BATCH  seconds per timed batch on Windows (default 0.05)
#   ZUNDRA_WINEPREFIX         wine prefix (default build/wineprefix-bench)
#   ZUNDRA_BENCH_WERROR=OFF   builds without -Werror (both sides)
#   ZUNDRA_BENCH_KEEP=1       keeps the temporary folder (builds, raw JSON)
set -euo pipefail
cd "$(dirname "$0")/.."
raiz=$PWD

uso() {
  sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
  exit 2
}

threshold=10
rounds=5
windows=0
filtro=()
revisiones=()
while (($#)); do
  case "$1" in
    --threshold) threshold=${2:?}; shift 2 ;;
    --threshold=*) threshold=${1#*=}; shift ;;
    --rounds) rounds=${2:?}; shift 2 ;;
    --rounds=*) rounds=${1#*=}; shift ;;
    --filter) filtro=(--benchmark_filter="${2:?}"); shift 2 ;;
    --filter=*) filtro=(--benchmark_filter="${1#*=}"); shift ;;
    --windows) windows=1; shift ;;
    -h | --help) uso ;;
    -*) echo "bench_compara.sh: unknown option $1" >&2; uso ;;
    *) revisiones+=("$1"); shift ;;
  esac
done
((${#revisiones[@]} == 1 || ${#revisiones[@]} == 2)) || uso
[[ "$threshold" =~ ^[0-9]+([.][0-9]+)?$ ]] || { echo "bench_compara.sh: bad threshold $threshold" >&2; exit 2; }
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || { echo "bench_compara.sh: bad rounds $rounds" >&2; exit 2; }

base=$(git rev-parse --verify --quiet "${revisiones[0]}^{commit}") ||
  { echo "bench_compara.sh: ${revisiones[0]} is not a revision" >&2; exit 2; }
nuevo=""
if ((${#revisiones[@]} == 2)); then
  nuevo=$(git rev-parse --verify --quiet "${revisiones[1]}^{commit}") ||
    { echo "bench_compara.sh: ${revisiones[1]} is not a revision" >&2; exit 2; }
fi
nombre_base=$(git rev-parse --short "$base")
if [[ -n "$nuevo" ]]; then
  nombre_nuevo=$(git rev-parse --short "$nuevo")
else
  nombre_nuevo="working tree"
  [[ -z "$(git status --porcelain --untracked-files=no)" ]] || nombre_nuevo="working tree, modified"
fi

min_time=${ZUNDRA_BENCH_MIN_TIME:-0.1}
windows_batch=${ZUNDRA_BENCH_WINDOWS_BATCH:-0.05}
werror=${ZUNDRA_BENCH_WERROR:-ON}
export ZUNDRA_WINEPREFIX=${ZUNDRA_WINEPREFIX:-$raiz/build/wineprefix-bench}
jobs=${ZUNDRA_BENCH_JOBS:-$(nproc)}
fijar=()
if [[ -n "${ZUNDRA_BENCH_CPUS:-}" ]]; then
  fijar=(taskset -c "$ZUNDRA_BENCH_CPUS")
  "${fijar[@]}" true || { echo "bench_compara.sh: cannot pin to $ZUNDRA_BENCH_CPUS" >&2; exit 2; }
fi

# step and quiet.
source scripts/pasos.sh

scripts/setup.sh --bench

tmp=$(mktemp -d "${TMPDIR:-/tmp}/zundra-compara.XXXXXX")
arboles=()
limpia() {
  local a
  for a in "${arboles[@]}"; do
    git -C "$raiz" worktree remove --force "$a" >/dev/null 2>&1 || true
  done
  git -C "$raiz" worktree prune >/dev/null 2>&1 || true
  if [[ "${ZUNDRA_BENCH_KEEP:-0}" == 1 ]]; then
    step "kept $tmp"
  else
    rm -rf "$tmp"
  fi
  if [[ "$windows" == 1 ]]; then
    "$raiz/scripts/wine-run.sh" --stop >/dev/null 2>&1 </dev/null || true
  fi
}
trap limpia EXIT

# The sources of one side: a temporary worktree of the revision, or the
# working tree itself (no revision).
fuente() { # LADO REVISION; sets src
  src=$raiz
  [[ -n "$2" ]] || return 0
  src=$tmp/$1/src
  git worktree add --detach "$src" "$2" >/dev/null 2>&1 ||
    { echo "bench_compara.sh: cannot check out $2" >&2; return 1; }
  arboles+=("$src")
}

# Builds one side, both with the same commands and flags (those of
# scripts/bench.sh), each in its own folder under the temporary one.
construye() { # LADO SOURCE
  local lado=$1 src=$2
  step "$lado: Linux release build"
  quiet cmake -S "$src" -B "$tmp/$lado/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DZUNDRA_WERROR="$werror" -DZUNDRA_TESTS=OFF -DZUNDRA_EXAMPLES=OFF -DZUNDRA_BENCH=ON
  quiet cmake --build "$tmp/$lado/release" -j"$jobs"
  if [[ "$windows" == 1 ]]; then
    step "$lado: Windows (mingw-w64, i686) release build"
    quiet cmake -S "$src" -B "$tmp/$lado/mingw" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=Release \
      -DZUNDRA_WERROR="$werror" -DZUNDRA_TESTS=OFF -DZUNDRA_EXAMPLES=OFF -DZUNDRA_BENCH=ON
    quiet cmake --build "$tmp/$lado/mingw" -j"$jobs" --target bench_windows
  fi
}

fuente base "$base" || exit 2
src_base=$src
fuente nuevo "$nuevo" || exit 2
src_nuevo=$src
construye base "$src_base" || { step "base ($nombre_base) does not build"; exit 2; }
construye nuevo "$src_nuevo" || { step "new ($nombre_nuevo) does not build"; exit 2; }

# Every program of either build; one missing on a side just has no rows there.
programas=$(for exe in "$tmp"/{base,nuevo}/release/bin/bench_*; do
  if [[ -f "$exe" && -x "$exe" ]]; then basename "$exe"; fi
done | sort -u)
fallos=0
# Both sides run from the same empty folder, with the same arguments.
mkdir -p "$tmp/run"
corre() { # LADO PROGRAM ROUND
  local lado=$1 programa=$2 ronda=$3
  local exe=$tmp/$lado/release/bin/$programa salida=$tmp/resultados/$lado/$programa
  [[ -x "$exe" ]] || return 0
  mkdir -p "$salida"
  (cd "$tmp/run" && "${fijar[@]}" "$exe" --benchmark_min_time="$min_time" \
    --benchmark_repetitions=1 "${filtro[@]}" --benchmark_out="$salida/$ronda.json" \
    --benchmark_out_format=json) >"$salida/$ronda.log" 2>&1 </dev/null || {
    step "$lado $programa round $ronda failed (see $salida/$ronda.log)"
    rm -f "$salida/$ronda.json"
    fallos=1
  }
}
corre_windows() { # LADO ROUND
  local lado=$1 ronda=$2 salida=$tmp/resultados/$1/bench_windows
  mkdir -p "$salida"
  (cd "$tmp/$lado/mingw/bin" && "${fijar[@]}" "$raiz/scripts/wine-run.sh" bench_windows.exe \
    "Z:$salida/$ronda.json" "$windows_batch") >"$salida/$ronda.log" 2>&1 </dev/null || {
    step "$lado bench_windows.exe round $ronda failed (see $salida/$ronda.log)"
    rm -f "$salida/$ronda.json"
    fallos=1
  }
}

for programa in $programas; do
  step "$programa: $rounds rounds, base and new in turn"
  for ((r = 1; r <= rounds; r++)); do
    corre base "$programa" "$r"
    corre nuevo "$programa" "$r"
  done
done
if [[ "$windows" == 1 ]]; then
  step "bench_windows.exe under wine: $rounds rounds, base and new in turn"
  # A persistent wineserver for the prefix, all output away from the
  # terminal (wine's helpers keep inherited descriptors open).
  "${fijar[@]}" scripts/wine-run.sh --start >/dev/null 2>&1 </dev/null
  for ((r = 1; r <= rounds; r++)); do
    corre_windows base "$r"
    corre_windows nuevo "$r"
  done
fi

echo
echo "base: $nombre_base; new: $nombre_nuevo; $rounds rounds of each program per side," \
  "min_time ${min_time}s${ZUNDRA_BENCH_CPUS:+, cores $ZUNDRA_BENCH_CPUS}"
estado=0
python3 bench/compara.py --threshold "$threshold" --base-name "$nombre_base" \
  --new-name "$nombre_nuevo" "$tmp/resultados/base" "$tmp/resultados/nuevo" || estado=$?
if ((estado == 0 && fallos)); then
  estado=2
fi
exit "$estado"
