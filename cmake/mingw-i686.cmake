# Cross-compiling for 32-bit Windows with mingw-w64 (posix threads flavour).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_DLLTOOL i686-w64-mingw32-dlltool)

# Search only the toolchain's own root, found from the compiler, so no
# host header or library is picked up.
execute_process(COMMAND ${CMAKE_C_COMPILER} -print-file-name=libkernel32.a
                OUTPUT_VARIABLE _zundra_kernel32 OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(_zundra_lib "${_zundra_kernel32}" DIRECTORY)
get_filename_component(_zundra_root "${_zundra_lib}" DIRECTORY)
set(CMAKE_FIND_ROOT_PATH "${_zundra_root}")
# Prefixes given in CMAKE_PREFIX_PATH hold Windows packages (an installed
# zundra, say): they are searched as they are, not under the root.
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests run under wine (scripts/wine-run.sh sets up the prefix).
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh")
