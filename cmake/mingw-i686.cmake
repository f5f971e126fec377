# Toolchain file for 32-bit Windows (x86): clang and lld for
# i686-w64-mingw32 with Debian's i686 mingw-w64 gcc's headers, runtime
# and libstdc++ (the whole toolchain: mingw-comun.cmake, beside this file).
set(ZUNDRA_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(ZUNDRA_WINE_RUN wine-run.sh)
# SSE2 is the baseline of the 32-bit build (every processor that runs a
# supported Windows has it): the SSE2 paths of the libraries are compiled
# in and doubles are computed in SSE registers rather than on the x87
# stack.  Wider paths (SSE4.1, PCLMUL, AVX2, AVX-512) are still chosen at
# run time from the processor's features.
set(ZUNDRA_MINGW_CPU_FLAGS "-msse2 -mfpmath=sse")
include("${CMAKE_CURRENT_LIST_DIR}/mingw-comun.cmake")
