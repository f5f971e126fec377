# Toolchain file for 32-bit Windows (x86): clang and lld for
# i686-w64-mingw32 with Debian's i686 mingw-w64 gcc's headers, runtime
# and libstdc++ (the whole toolchain: mingw-comun.cmake, beside this file).
set(ZUNDRA_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(ZUNDRA_WINE_RUN wine-run.sh)
include("${CMAKE_CURRENT_LIST_DIR}/mingw-comun.cmake")
