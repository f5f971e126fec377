# Toolchain file for 64-bit Windows (x86-64): clang and lld for
# x86_64-w64-mingw32 with Debian's x86-64 mingw-w64 gcc's headers, runtime
# and libstdc++ (the whole toolchain: mingw-comun.cmake, beside this file).
set(ZUNDRA_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(ZUNDRA_WINE_RUN wine-run64.sh)
include("${CMAKE_CURRENT_LIST_DIR}/mingw-comun.cmake")
