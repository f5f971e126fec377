#!/usr/bin/env bash
# Runs every fuzz target in BUILD/bin for SECONDS each, all at once, each
# from a copy of its committed seed corpus.  Fails when any target finds a
# crash, a leak or undefined behaviour; the reproducer is left in
# BUILD/fuzz-out/<name>/.
#   scripts/fuzz.sh BUILD SECONDS
set -euo pipefail
build=$1
seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)
out=$build/fuzz-out
rm -rf "$out"
mkdir -p "$out"
pids=()
names=()
for exe in "$build"/bin/fuzz_*; do
  name=${exe##*/fuzz_}
  mkdir -p "$out/$name/corpus"
  if [[ -d "$root/fuzz/corpus/$name" ]]; then
    cp -r "$root/fuzz/corpus/$name/." "$out/$name/corpus/"
  fi
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$exe" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 \
    -artifact_prefix="$out/$name/" "$out/$name/corpus" >"$out/$name/log" 2>&1 &
  pids+=($!)
  names+=("$name")
done
passed=0
failed=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    passed=$((passed + 1))
    echo "fuzz ${names[$i]}: $(grep -E '^#[0-9]+.*DONE' "$out/${names[$i]}/log" | tail -1 || true)"
  else
    failed=$((failed + 1))
    echo "fuzz ${names[$i]}: FAILED (see $out/${names[$i]}/)"
    tail -40 "$out/${names[$i]}/log"
  fi
done
echo "fuzz: ${passed} passed, ${failed} failed"
((failed == 0))
