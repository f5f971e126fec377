#!/bin/sh
# wine-run.sh for the 64-bit Windows build: the same commands, in the
# build's own 64-bit prefix ($ZUNDRA_WINEPREFIX64).
ZUNDRA_WINE_BUILD=win64
export ZUNDRA_WINE_BUILD
exec "$(dirname "$0")/wine-run.sh" "$@"
