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
exec wine "$@"
