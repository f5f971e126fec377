#!/usr/bin/env bash
# Builds the benchmarks in release mode, runs them against the reference
# libraries (zlib, libdeflate, cereal: installed here, used only by the
# benchmarks), and prints one table (docs/benchmarks.md): natively, and the
# CRC and record rows also as the 32-bit Windows build under wine.  Beside
# the raw results it writes the table as markdown (tabla.md) and the ratios
# as a chart (grafico.png).
#   ZUNDRA_BENCH_CPUS         pins every benchmark run to these cores
#                             (taskset -c list, e.g. 2,3)
#   ZUNDRA_BENCH_DISK         folder of the file rows' disk side (default:
#                             the build folder's bench-disco)
#   ZUNDRA_BENCH_DOCS=1       also puts the table and the chart in
#                             docs/benchmarks.md and docs/benchmarks.png
#   ZUNDRA_BENCH_SEGUNDA      the bench-results folder of an earlier run (copied
#                             away): a row whose verdict differs there reads
#                             "varies", with both ratios
#   ZUNDRA_BENCH_JOBS         build jobs (default: the number of cores)
#   ZUNDRA_BENCH_MIN_TIME     seconds per benchmark and repetition (default 0.1)
#   ZUNDRA_BENCH_REPETITIONS  repetitions; the best counts (default 5)
#   ZUNDRA_BENCH_WINDOWS=0    skips the Windows builds and their columns
#   ZUNDRA_BENCH_WINDOWS64=0  skips the 64-bit Windows build (its ratio column)
#   ZUNDRA_BENCH_WINDOWS_BATCH  seconds per timed batch on Windows (default 0.05;
#                             five rounds of one batch of each operation; the best counts)
#   ZUNDRA_WINEPREFIX         wine prefix (default build/wineprefix-bench)
#   ZUNDRA_WINEPREFIX64       64-bit wine prefix (default build/wineprefix64-bench)
#   ZUNDRA_BENCH_WERROR=OFF   builds without -Werror
#   ZUNDRA_BENCH_NATIVE_DIR, ZUNDRA_BENCH_MINGW_DIR, ZUNDRA_BENCH_MINGW64_DIR
#                             build folders (default build/bench,
#                             build/bench-mingw and build/bench-win64: the
#                             presets bench, bench-mingw and bench-win64)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --bench

jobs=${ZUNDRA_BENCH_JOBS:-$(nproc)}
min_time=${ZUNDRA_BENCH_MIN_TIME:-0.1}
repetitions=${ZUNDRA_BENCH_REPETITIONS:-5}
windows=${ZUNDRA_BENCH_WINDOWS:-1}
windows64=${ZUNDRA_BENCH_WINDOWS64:-$windows}
windows_batch=${ZUNDRA_BENCH_WINDOWS_BATCH:-0.05}
werror=${ZUNDRA_BENCH_WERROR:-ON}
export ZUNDRA_WINEPREFIX=${ZUNDRA_WINEPREFIX:-$PWD/build/wineprefix-bench}
export ZUNDRA_WINEPREFIX64=${ZUNDRA_WINEPREFIX64:-$PWD/build/wineprefix64-bench}
native_dir=${ZUNDRA_BENCH_NATIVE_DIR:-build/bench}
mingw_dir=${ZUNDRA_BENCH_MINGW_DIR:-build/bench-mingw}
mingw64_dir=${ZUNDRA_BENCH_MINGW64_DIR:-build/bench-win64}
results=$(realpath -m "$native_dir/bench-results")
windows_json=$results/windows/bench_windows.json
windows64_json=$results/windows64/bench_windows.json
fijar=()
if [[ -n "${ZUNDRA_BENCH_CPUS:-}" ]]; then
  fijar=(taskset -c "$ZUNDRA_BENCH_CPUS")
  "${fijar[@]}" true || { echo "bench.sh: cannot pin to $ZUNDRA_BENCH_CPUS" >&2; exit 2; }
fi
# Debian's python3 has Debian's matplotlib (the chart), whatever python3
# comes first in PATH.
python=python3
if [[ -x /usr/bin/python3 ]] && /usr/bin/python3 -c 'import matplotlib' 2>/dev/null; then
  python=/usr/bin/python3
fi

# step and quiet.
source scripts/pasos.sh

step "Linux release build"
quiet cmake --preset bench -B "$native_dir" -DZUNDRA_WERROR="$werror"
quiet cmake --build "$native_dir" -j"$jobs"

# The Windows benchmark program of one build: its folder, preset and the
# architecture named in the step.
windows_build() {
  step "Windows (mingw-w64, $3) release build"
  quiet cmake --preset "$2" -B "$1" -DZUNDRA_WERROR="$werror"
  quiet cmake --build "$1" -j"$jobs" --target bench_windows
}
if [[ "$windows" != 0 ]]; then windows_build "$mingw_dir" bench-mingw i686; fi
if [[ "$windows64" != 0 ]]; then windows_build "$mingw64_dir" bench-win64 x86-64; fi

rm -rf "$results"
mkdir -p "$results/windows" "$results/windows64"
for program in "$native_dir"/bin/bench_*; do
  name=$(basename "$program")
  step "$name"
  # Repetitions interleaved at random, so that a slow moment of the
  # machine does not fall on one side of a comparison only.
  "${fijar[@]}" "$program" --benchmark_min_time="$min_time" --benchmark_repetitions="$repetitions" \
    --benchmark_enable_random_interleaving=true \
    --benchmark_out="$results/$name.json" --benchmark_out_format=json \
    >"$results/$name.log" 2>&1 || step "$name failed (see $results/$name.log)"
done

if [[ "$windows" != 0 ]]; then
  step "bench_windows.exe under wine"
  # A persistent wineserver for the prefix, all output away from the
  # terminal (wine's helpers keep inherited descriptors open).
  "${fijar[@]}" scripts/wine-run.sh --start
  wine_run=$PWD/scripts/wine-run.sh
  (cd "$mingw_dir/bin" && "${fijar[@]}" "$wine_run" bench_windows.exe "Z:$windows_json" "$windows_batch") \
    >"$results/windows/bench_windows.log" 2>&1 </dev/null ||
    step "bench_windows.exe failed (see $results/windows/bench_windows.log)"
  scripts/wine-run.sh --stop
fi
if [[ "$windows64" != 0 ]]; then
  step "64-bit bench_windows.exe under wine"
  "${fijar[@]}" scripts/wine-run64.sh --start </dev/null >/dev/null 2>&1
  wine_run64=$PWD/scripts/wine-run64.sh
  (cd "$mingw64_dir/bin" && "${fijar[@]}" "$wine_run64" bench_windows.exe "Z:$windows64_json" \
    "$windows_batch") >"$results/windows64/bench_windows.log" 2>&1 </dev/null ||
    step "64-bit bench_windows.exe failed (see $results/windows64/bench_windows.log)"
  scripts/wine-run64.sh --stop </dev/null >/dev/null 2>&1
fi

echo
docs=()
if [[ "${ZUNDRA_BENCH_DOCS:-0}" == 1 ]]; then
  docs=(--docs docs/benchmarks.md)
  grafico=docs/benchmarks.png
else
  grafico=$results/grafico.png
fi
segunda=()
if [[ -n "${ZUNDRA_BENCH_SEGUNDA:-}" ]]; then
  segunda=(--segunda "$ZUNDRA_BENCH_SEGUNDA")
fi
"$python" bench/tabla.py "$results" "$windows_json" --windows64 "$windows64_json" \
  "${segunda[@]}" --markdown "$results/tabla.md" \
  --grafico "$grafico" "${docs[@]}"
