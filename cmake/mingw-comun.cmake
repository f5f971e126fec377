# Cross-compiling for Windows with LLVM's clang and lld, the mingw-w64
# headers and runtime and the posix-threads libstdc++ of Debian's mingw-w64
# gcc.  Shared by the two toolchain files, which set the target first:
#   mingw-i686.cmake    32-bit (i686-w64-mingw32, x86)
#   mingw-x86_64.cmake  64-bit (x86_64-w64-mingw32, AMD64)
# ZUNDRA_MINGW_TRIPLE names the gcc (<triple>-gcc-posix) and clang's
# target; ZUNDRA_WINE_RUN the script that runs the build's programs under
# wine (each build has its own wine prefix); ZUNDRA_MINGW_CPU_FLAGS, if set,
# the target's baseline instruction set, on every compile line.
#
# lld is the linker because it fills the PE delay-import directory of a
# DLL linked with -delayload (GNU ld leaves it empty), so dependency
# tools, installers and packagers see the siblings that zundra.dll loads
# on first use.  The gcc is only asked where its files are: clang 14 does
# not find Debian's "12-posix" gcc folder by itself and would otherwise
# fall back to the host's /usr/include.
#
# The same files serve a generator that cross-compiles against an
# installed zundra: installed beside the CMake package, they add the
# install prefix to the find root, so find_package(zundra) works.
#
# Debian 12 packages they need: clang and lld; for the 32-bit file
# gcc-mingw-w64-i686-posix, g++-mingw-w64-i686-posix and
# binutils-mingw-w64-i686 (windres); for the 64-bit file the same three
# with x86-64 for i686; to run the programs, wine with wine32 (i386) for
# a 32-bit prefix, wine64 for 64-bit programs.
set(CMAKE_SYSTEM_NAME Windows)
foreach(_zundra_var ZUNDRA_MINGW_TRIPLE CMAKE_SYSTEM_PROCESSOR ZUNDRA_WINE_RUN)
  if(NOT ${_zundra_var})
    message(FATAL_ERROR "mingw-comun.cmake: use mingw-i686.cmake or mingw-x86_64.cmake")
  endif()
endforeach()

find_program(ZUNDRA_MINGW_GCC NAMES ${ZUNDRA_MINGW_TRIPLE}-gcc-posix ${ZUNDRA_MINGW_TRIPLE}-gcc
             REQUIRED)
find_program(ZUNDRA_CLANG NAMES clang clang-14 REQUIRED)
find_program(ZUNDRA_CLANGXX NAMES clang++ clang++-14 REQUIRED)

# The folders of the gcc (libgcc, libstdc++ and its headers) and of the
# mingw-w64 root (headers, import libraries, C runtime).
execute_process(COMMAND ${ZUNDRA_MINGW_GCC} -print-libgcc-file-name
                OUTPUT_VARIABLE _zundra_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(_zundra_gcc_dir "${_zundra_libgcc}" DIRECTORY)
execute_process(COMMAND ${ZUNDRA_MINGW_GCC} -print-file-name=libkernel32.a
                OUTPUT_VARIABLE _zundra_kernel32 OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(_zundra_lib "${_zundra_kernel32}" DIRECTORY)
get_filename_component(_zundra_root "${_zundra_lib}" DIRECTORY)
execute_process(COMMAND ${ZUNDRA_CLANG} -print-resource-dir
                OUTPUT_VARIABLE _zundra_resource OUTPUT_STRIP_TRAILING_WHITESPACE)

set(CMAKE_C_COMPILER ${ZUNDRA_CLANG})
set(CMAKE_CXX_COMPILER ${ZUNDRA_CLANGXX})
set(CMAKE_C_COMPILER_TARGET ${ZUNDRA_MINGW_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${ZUNDRA_MINGW_TRIPLE})
set(CMAKE_RC_COMPILER ${ZUNDRA_MINGW_TRIPLE}-windres)

# Only the toolchain's own headers: libstdc++'s, clang's own (intrinsics,
# stddef.h), then mingw-w64's.
set(_zundra_c_includes "-nostdinc -isystem ${_zundra_resource}/include -isystem ${_zundra_root}/include")
set(_zundra_cxx_dir "${_zundra_gcc_dir}/include/c++")
set(CMAKE_C_FLAGS_INIT "${ZUNDRA_MINGW_CPU_FLAGS} ${_zundra_c_includes}")
set(CMAKE_CXX_FLAGS_INIT "${ZUNDRA_MINGW_CPU_FLAGS} -nostdinc -isystem ${_zundra_cxx_dir} -isystem ${_zundra_cxx_dir}/${ZUNDRA_MINGW_TRIPLE} -isystem ${_zundra_cxx_dir}/backward -isystem ${_zundra_resource}/include -isystem ${_zundra_root}/include")
# lld, with the gcc's and the root's libraries only; libstdc++'s threads
# need winpthreads (lld takes an archive wherever it stands on the line).
# The compile flags above reach the link line too, where -nostdinc means
# nothing.
set(_zundra_link "-fuse-ld=lld -L${_zundra_gcc_dir} -L${_zundra_lib} -lwinpthread -Wno-unused-command-line-argument")
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "${_zundra_link}")
endforeach()

# Search only the toolchain's root, so no host header or library is
# picked up, and the install prefix this file belongs to when it is the
# installed copy (<prefix>/lib/cmake/zundra/).  Prefixes given in
# CMAKE_PREFIX_PATH hold Windows packages too: they are searched as they
# are, not under the root.
set(CMAKE_FIND_ROOT_PATH "${_zundra_root}")
if(EXISTS "${CMAKE_CURRENT_LIST_DIR}/zundraConfig.cmake")
  get_filename_component(_zundra_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
  list(APPEND CMAKE_FIND_ROOT_PATH "${_zundra_prefix}")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs run under wine.  In the source tree, scripts/wine-run.sh or
# wine-run64.sh sets up the build's prefix.  The installed copy runs wine
# in the prefix the consumer names, with the architecture it names:
#   32-bit file  ZUNDRA_WINEPREFIX, ZUNDRA_WINEARCH (win32 or win64; WoW64
#                runs 32-bit programs in a win64 prefix)
#   64-bit file  ZUNDRA_WINEPREFIX64; the architecture is win64
# each a CMake variable (-D...) or else an environment variable, the
# prefix by default <build folder>/wineprefix (wineprefix64), made by wine
# on first use; never the user's ~/.wine.  A prefix that exists with
# another architecture stops the configuration.  The configuration says
# which prefix and architecture it uses.
if(EXISTS "${CMAKE_CURRENT_LIST_DIR}/../scripts/${ZUNDRA_WINE_RUN}")
  set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/${ZUNDRA_WINE_RUN}")
else()
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "AMD64")
    set(_zundra_prefix_var ZUNDRA_WINEPREFIX64)
    set(_zundra_prefix_default "${CMAKE_BINARY_DIR}/wineprefix64")
    set(ZUNDRA_WINEARCH win64)
  else()
    set(_zundra_prefix_var ZUNDRA_WINEPREFIX)
    set(_zundra_prefix_default "${CMAKE_BINARY_DIR}/wineprefix")
    if(NOT ZUNDRA_WINEARCH)
      set(ZUNDRA_WINEARCH "$ENV{ZUNDRA_WINEARCH}")
    endif()
  endif()
  if(NOT ${_zundra_prefix_var})
    set(${_zundra_prefix_var} "$ENV{${_zundra_prefix_var}}")
  endif()
  if(NOT ${_zundra_prefix_var})
    set(${_zundra_prefix_var} "${_zundra_prefix_default}")
  endif()
  set(_zundra_wineprefix "${${_zundra_prefix_var}}")
  find_program(ZUNDRA_WINE NAMES wine)
  if(ZUNDRA_WINE)
    set(_zundra_wine_env "WINEPREFIX=${_zundra_wineprefix}")
    set(_zundra_arch "${ZUNDRA_WINEARCH}")
    if(EXISTS "${_zundra_wineprefix}/system.reg")
      file(STRINGS "${_zundra_wineprefix}/system.reg" _zundra_reg_arch REGEX "^#arch=" LIMIT_COUNT 1)
      string(REPLACE "#arch=" "" _zundra_reg_arch "${_zundra_reg_arch}")
      if(ZUNDRA_WINEARCH AND NOT _zundra_reg_arch STREQUAL ZUNDRA_WINEARCH)
        message(FATAL_ERROR "zundra: the wine prefix ${_zundra_wineprefix} is ${_zundra_reg_arch}, "
                            "not ${ZUNDRA_WINEARCH}: name another (${_zundra_prefix_var})")
      endif()
      set(_zundra_arch "${_zundra_reg_arch}")
    elseif(ZUNDRA_WINEARCH)
      # WINEARCH only matters when wine makes the prefix.
      list(APPEND _zundra_wine_env "WINEARCH=${ZUNDRA_WINEARCH}")
    else()
      set(_zundra_arch "wine's default")
    endif()
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env ${_zundra_wine_env} ${ZUNDRA_WINE})
    # Toolchain files are read more than once (each try_compile); say it once.
    get_property(_zundra_said GLOBAL PROPERTY ZUNDRA_WINE_SAID)
    if(NOT _zundra_said AND NOT CMAKE_IN_TRY_COMPILE)
      set_property(GLOBAL PROPERTY ZUNDRA_WINE_SAID TRUE)
      message(STATUS "zundra: programs run under ${ZUNDRA_WINE} in the wine prefix "
                     "${_zundra_wineprefix} (${_zundra_arch}; ${_zundra_prefix_var})")
    endif()
  endif()
endif()
