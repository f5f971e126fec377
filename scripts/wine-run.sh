#!/bin/sh
# Runs a Windows program under wine with the project's settings:
#   wine-run.sh PROGRAM ARGS...   run it
#   wine-run.sh --start           start a persistent wineserver (test setup)
#   wine-run.sh --stop            stop it (test cleanup)
# The prefix is $ZUNDRA_WINEPREFIX, by default ~/.cache/zundra-wine.
# The locale is $ZUNDRA_WINE_LC_ALL, by default C.UTF-8: the ANSI code page
# (CP_ACP) is 1252 under it, as under C, and wine can store file names
# outside ASCII (under C it cannot).
WINEPREFIX=${ZUNDRA_WINEPREFIX:-${HOME:-/root}/.cache/zundra-wine}
WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe,winedbg.exe=d"
LC_ALL=${ZUNDRA_WINE_LC_ALL:-C.UTF-8}
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES LC_ALL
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
