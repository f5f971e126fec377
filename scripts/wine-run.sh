#!/bin/sh
# Runs a Windows program under wine with the project's settings:
#   wine-run.sh PROGRAM ARGS...   run it
#   wine-run.sh --start           start a persistent wineserver (test setup)
#   wine-run.sh --stop            stop it (test cleanup)
# Each Windows build has its own prefix: the 32-bit build's is
# $ZUNDRA_WINEPREFIX (by default ~/.cache/zundra-wine), the 64-bit build's
# $ZUNDRA_WINEPREFIX64 (by default ~/.cache/zundra-wine64; wine-run64.sh
# picks it by setting ZUNDRA_WINE_BUILD=win64).  A prefix is made on first
# use with the architecture $ZUNDRA_WINEARCH when set (win32: 32-bit
# programs only; win64: 64-bit, running 32-bit programs through WoW64 as
# 64-bit Windows does), else wine's default (win64 where wine64 is
# installed).  The 64-bit build's prefix is always win64.
# The locale is $ZUNDRA_WINE_LC_ALL, by default C.UTF-8: the ANSI code page
# (CP_ACP) is 1252 under it, as under C, and wine can store file names
# outside ASCII (under C it cannot).
if [ "${ZUNDRA_WINE_BUILD:-win32}" = win64 ]; then
  WINEPREFIX=${ZUNDRA_WINEPREFIX64:-${HOME:-/root}/.cache/zundra-wine64}
  ZUNDRA_WINEARCH=win64
else
  WINEPREFIX=${ZUNDRA_WINEPREFIX:-${HOME:-/root}/.cache/zundra-wine}
fi
WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe,winedbg.exe=d"
LC_ALL=${ZUNDRA_WINE_LC_ALL:-C.UTF-8}
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES LC_ALL
# WINEARCH only matters when the prefix is made (given for an existing
# prefix of the other kind, wine would refuse to start); an existing
# prefix of another architecture than the one asked for is an error.
if [ -n "${ZUNDRA_WINEARCH:-}" ]; then
  if [ ! -e "$WINEPREFIX/system.reg" ]; then
    WINEARCH=$ZUNDRA_WINEARCH
    export WINEARCH
  elif ! grep -q "^#arch=$ZUNDRA_WINEARCH\$" "$WINEPREFIX/system.reg"; then
    echo "wine-run.sh: $WINEPREFIX is not a $ZUNDRA_WINEARCH prefix; remove it" >&2
    exit 1
  fi
fi
case "$1" in
  --start)
    mkdir -p "$WINEPREFIX"
    wineserver -p >/dev/null 2>&1 </dev/null
    wine cmd /c exit >/dev/null 2>&1 </dev/null
    exit 0 ;;
  --stop)
    wineserver -k >/dev/null 2>&1 </dev/null
    exit 0 ;;
esac
# When wine cannot load a program itself it hands it to its start.exe,
# which under load now and then fails as well: it prints "Application
# could not be started, or no application associated with the specified
# file." and "ShellExecuteEx failed: <reason>" on the standard output and
# ends with status 1 before the program ran at all.  Such a start is tried
# again, up to $ZUNDRA_WINE_START_TRIES times in all (default 3), each retry
# logged on stderr with wine's reason; the last failure's message is given
# out.  A program that started is never run again, whatever its status.
# The start of the standard output is held, byte by byte, only while it
# could still be wine's message; the program's output then flows through
# unchanged, byte for byte (binary output, NUL bytes and a last line
# without its end included), and so does the standard error (a program's
# output may feed another program while it runs).
intentos=${ZUNDRA_WINE_START_TRIES:-3}
temporal=$(mktemp -d "${TMPDIR:-/tmp}/wine-run.XXXXXX") || exit 1
trap 'rm -rf "$temporal"' EXIT
# A signal that ends this script ends the program too (wine runs in the
# background, so that the wait for it can be interrupted).
trap 'kill "$(cat "$temporal/pid" 2>/dev/null)" 2>/dev/null; exit 143' HUP INT TERM
exec 3<&0  # the program's standard input (a background job's would be /dev/null)
# Standard input to standard output, unless it starts with wine's
# start-failure message: then all of it goes to $temporal/mensaje.  One
# byte is read at a time (dd reads no further) until the bytes part from
# the message's first words.
prefijo='Application could not be started'
filtra() {
  : >"$temporal/inicio"
  n=0
  while [ "$n" -lt "${#prefijo}" ]; do
    dd bs=1 count=1 2>/dev/null >>"$temporal/inicio"
    m=$(wc -c <"$temporal/inicio")
    [ "$m" -eq "$n" ] && break  # the output ended
    n=$m
    if ! printf '%s' "$prefijo" | head -c "$n" | cmp -s - "$temporal/inicio"; then
      cat "$temporal/inicio"
      exec cat
    fi
  done
  if [ "$n" -eq "${#prefijo}" ]; then
    { cat "$temporal/inicio"; cat; } >"$temporal/mensaje"
  else
    cat "$temporal/inicio"
  fi
}
intento=1
while :; do
  rm -f "$temporal/mensaje"
  rm -f "$temporal/pid"
  {
    wine "$@" <&3 3<&- &
    echo $! >"$temporal/pid"
    wait $!
    echo $? >"$temporal/estado"
  } | filtra &
  wait $!
  estado=$(cat "$temporal/estado" 2>/dev/null)
  estado=${estado:-125}  # the run was cut short before it could say
  if [ -e "$temporal/mensaje" ] && [ "$estado" -ne 0 ] && [ "$intento" -lt "$intentos" ]; then
    motivo=$(grep -m 1 'ShellExecuteEx failed' "$temporal/mensaje" | tr -d '\r')
    echo "wine-run.sh: wine could not start $1 (status $estado, ${motivo:-no reason given}); start $((intento + 1)) of $intentos" >&2
    intento=$((intento + 1))
    continue
  fi
  [ -e "$temporal/mensaje" ] && cat "$temporal/mensaje"
  exit "$estado"
done
