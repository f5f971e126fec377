#!/bin/sh
# scripts/wine-run.sh against a stand-in for wine (first on PATH) that
# fails to start a program a given number of times, as wine's start.exe
# does under load, before running it: a failed start is tried again up to
# three times in all and logged, the program's own output and status come
# through unchanged, and a program that started and failed runs only once;
# a program's output flows out while it runs (a reader can answer its first
# line before it ends: held output would hang this test until its limit).
#   arranque_test.sh SCRIPTS_DIR
set -u
scripts=$1
dir=$(mktemp -d "${TMPDIR:-/tmp}/arranque.XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/bin"
# The stand-in: counts its runs in $dir/runs; the first $FALLOS runs print
# start.exe's message and end with 1; later ones print "out:ARGS" and
# "err" and end with $ESTADO; with $ESPERA (a FIFO) set, they wait for a
# line on it after the first line and then print "after".
cat >"$dir/bin/wine" <<'FIN'
#!/bin/sh
n=$(($(cat "$CUENTA" 2>/dev/null || echo 0) + 1))
echo "$n" >"$CUENTA"
if [ "$n" -le "$FALLOS" ]; then
  printf 'Application could not be started, or no application associated with the specified file.\r\nShellExecuteEx failed: Internal error.\r\n'
  exit 1
fi
# The FIFO is open before the first line goes out, so that the answer
# cannot come before anyone reads it (and be lost with the last close).
[ -n "${ESPERA:-}" ] && exec 4<>"$ESPERA"
# With $BINARIO set: bytes that start like wine's message, a NUL, a byte
# that is no text and no line end.
if [ -n "${BINARIO:-}" ]; then
  printf 'Applic\000\377\r\nz'
  exit 0
fi
echo "out:$*"
if [ -n "${ESPERA:-}" ]; then
  read -r x <&4
  echo after
fi
echo err >&2
exit "$ESTADO"
FIN
chmod +x "$dir/bin/wine"

fallidos=0
# caso NAME FAILED_STARTS PROGRAM_STATUS WANT_STATUS WANT_RUNS WANT_RETRY_LOGS WANT_STDOUT
caso() {
  rm -f "$dir/runs"
  CUENTA=$dir/runs FALLOS=$2 ESTADO=$3 PATH="$dir/bin:$PATH" \
    "$scripts/wine-run.sh" prog.exe "a b" >"$dir/out" 2>"$dir/err"
  estado=$?
  runs=$(cat "$dir/runs")
  logs=$(grep -c '^wine-run.sh: wine could not start prog.exe (status 1, ShellExecuteEx failed: Internal error.)' "$dir/err")
  if [ "$estado" != "$4" ] || [ "$runs" != "$5" ] || [ "$logs" != "$6" ] ||
     [ "$(cat "$dir/out")" != "$7" ] ||
     { [ "$runs" -gt "$2" ] && [ "$(tail -n 1 "$dir/err")" != err ]; }; then
    echo "FAILED $1: status $estado (want $4), runs $runs (want $5), retry logs $logs (want $6)"
    echo "stdout:"; cat "$dir/out"; echo "stderr:"; cat "$dir/err"
    fallidos=$((fallidos + 1))
  fi
}
mensaje=$(printf 'Application could not be started, or no application associated with the specified file.\r\nShellExecuteEx failed: Internal error.\r')
caso "starts at once, passes" 0 0 0 1 0 "out:prog.exe a b"
caso "starts at once, fails: never run again" 0 1 1 1 0 "out:prog.exe a b"
caso "starts at once, other status" 0 3 3 1 0 "out:prog.exe a b"
caso "starts the second time" 1 0 0 2 1 "out:prog.exe a b"
caso "starts the third time, then fails" 2 1 1 3 2 "out:prog.exe a b"
caso "never starts: three tries, wine's message kept" 5 0 1 3 2 "$mensaje"
# The reader answers the first line while the program waits for it.
rm -f "$dir/runs"
mkfifo "$dir/fifo"
CUENTA=$dir/runs FALLOS=1 ESTADO=0 ESPERA=$dir/fifo PATH="$dir/bin:$PATH" \
  "$scripts/wine-run.sh" prog.exe 2>/dev/null |
  { IFS= read -r primera; echo go 1<>"$dir/fifo"; echo "$primera"; cat; } >"$dir/out"
if [ "$(cat "$dir/out")" != "$(printf 'out:prog.exe\nafter')" ]; then
  echo "FAILED the output flows while the program runs:"; cat "$dir/out"
  fallidos=$((fallidos + 1))
fi
# A program's output comes through byte for byte, binary as it is.
rm -f "$dir/runs"
CUENTA=$dir/runs FALLOS=1 ESTADO=0 BINARIO=1 PATH="$dir/bin:$PATH" \
  "$scripts/wine-run.sh" prog.exe >"$dir/out" 2>/dev/null
printf 'Applic\000\377\r\nz' >"$dir/want"
if ! cmp -s "$dir/out" "$dir/want"; then
  echo "FAILED binary output changed on its way:"; od -c "$dir/out"
  fallidos=$((fallidos + 1))
fi
[ "$fallidos" = 0 ] && echo "all cases passed"
exit "$fallidos"
