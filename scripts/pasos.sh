# pasos.sh - the step helpers the benchmark scripts share (sourced, not run).

# Prints a step's title on standard error.
step() { printf '=== %s\n' "$*" >&2; }

# Runs a build step quietly; shows its output only when it fails.
quiet() {
  local log
  log=$(mktemp)
  if ! "$@" >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
}
