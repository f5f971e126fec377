# Installs the build BUILD into PREFIX with cmake --install, checks the
# layout and that the installed headers and documents lead only to
# installed files, then builds the consumer program SOURCE against the
# installed tree alone, twice: as a CMake project (find_package(zundra) and
# the build's generator; for Windows the installed toolchain file and no
# prefix path, with the DLLs copied beside the program by its own build)
# and with the flags pkg-config gives, and runs each program (through RUN
# when given: wine for Windows).
#   BUILD PREFIX WORK SOURCE SOURCE_TREE GENERATOR MAKE_PROGRAM [TOOLCHAIN]
#   VERSION LIBRARIES BINDIR LIBDIR INCLUDEDIR DOCDIR WINDOWS CC PKG_CONFIG
#   OBJDUMP [SANITIZE] (the build's sanitizers, given to the consumer too)
#   Windows: RUN (the emulator), VERSION_DLL (checks version resources),
#   OTHER_TOOLCHAIN (the toolchain file of the other pointer size)
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/comun.cmake)

file(REMOVE_RECURSE ${PREFIX} ${WORK})
ejecuta("cmake --install" ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX})

# ---- layout -----------------------------------------------------------------
set(esperados ${INCLUDEDIR}/zundra/qbtipos.h ${INCLUDEDIR}/zundra/zundra_version.h
    ${LIBDIR}/cmake/zundra/zundraConfig.cmake ${LIBDIR}/cmake/zundra/zundraConfigVersion.cmake
    ${LIBDIR}/cmake/zundra/zundraTargets.cmake)
documentos_instalados(docs)
list(APPEND esperados ${docs})
# Windows: the build's toolchain file (mingw-i686.cmake or
# mingw-x86_64.cmake) and the mingw-comun.cmake it includes.
set(solo_windows "")
if(WINDOWS)
  get_filename_component(toolchain_instalado ${TOOLCHAIN} NAME)
  list(APPEND esperados ${LIBDIR}/cmake/zundra/${toolchain_instalado}
       ${LIBDIR}/cmake/zundra/mingw-comun.cmake)
  string(REPLACE "." "\\." t "${toolchain_instalado}")
  set(solo_windows "|${LIBDIR}/cmake/zundra/(${t}|mingw-comun\\.cmake)")
endif()
foreach(lib IN LISTS LIBRARIES)
  list(APPEND esperados ${INCLUDEDIR}/zundra/${lib}.h ${LIBDIR}/pkgconfig/${lib}.pc)
  if(WINDOWS)
    list(APPEND esperados ${BINDIR}/${lib}.dll ${LIBDIR}/lib${lib}.dll.a ${LIBDIR}/${lib}.lib
         ${LIBDIR}/${lib}.def)
  else()
    list(APPEND esperados ${LIBDIR}/lib${lib}.so ${LIBDIR}/lib${lib}.so.${VERSION})
  endif()
endforeach()
foreach(f IN LISTS esperados)
  if(NOT EXISTS ${PREFIX}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
# Nothing but the libraries, what builds against them and the documents:
# no test, tool or program is installed.
file(GLOB_RECURSE instalados RELATIVE ${PREFIX} ${PREFIX}/*)
foreach(f IN LISTS instalados)
  if(NOT f MATCHES "^(${INCLUDEDIR}/zundra/([a-z0-9]+|zundra_version)\\.h|${LIBDIR}/cmake/zundra/zundra[A-Za-z-]+\\.cmake|${LIBDIR}/pkgconfig/[a-z0-9]+\\.pc|${BINDIR}/[a-z0-9]+\\.dll|${LIBDIR}/(lib[a-z0-9]+\\.(dll\\.a|so[.0-9]*)|[a-z0-9]+\\.(def|lib))|${DOCDIR}/(README\\.md|LICENSE|CHANGELOG\\.md|docs/([a-z0-9]+|README)\\.md|examples/(inicio\\.c|genmuestra\\.c|muestra\\.txt|usa_muestra\\.c))${solo_windows})$")
    message(FATAL_ERROR "installed and not expected: ${f}")
  endif()
endforeach()

# The installed headers and pages name no file of the library's sources
# (never installed), and each page of docs/ that a header names is
# installed.  The front page, README.md, is the source tree's own.
file(GLOB textos ${PREFIX}/${INCLUDEDIR}/zundra/*.h ${PREFIX}/${DOCDIR}/docs/*.md)
foreach(texto IN LISTS textos)
  file(READ ${texto} contenido)
  if(contenido MATCHES "((siblings|platform|frame|codewriting|genrules|records)/[A-Za-z0-9_/]+|include/[A-Za-z0-9_]+)\\.(h|c|cpp|def)")
    message(FATAL_ERROR "${texto} names a source file: ${CMAKE_MATCH_0}")
  endif()
  string(REGEX MATCHALL "docs/[a-z0-9]+\\.md" nombradas "${contenido}")
  foreach(pagina IN LISTS nombradas)
    if(NOT EXISTS ${PREFIX}/${DOCDIR}/${pagina})
      message(FATAL_ERROR "${texto} names ${pagina}, which is not installed")
    endif()
  endforeach()
endforeach()
# ---- versions -----------------------------------------------------------------
# Windows: each DLL carries the version resource.  Linux: each library's
# soname is lib<name>.so.<major>, and the installed link of that name
# leads to lib<name>.so.<version>.
if(WINDOWS)
  set(dlls "")
  foreach(lib IN LISTS LIBRARIES)
    list(APPEND dlls Z:${PREFIX}/${BINDIR}/${lib}.dll)
  endforeach()
  ejecuta("version resources" ${RUN} ${VERSION_DLL} ${VERSION} ${dlls})
else()
  string(REGEX MATCH "^[0-9]+" mayor "${VERSION}")
  foreach(lib IN LISTS LIBRARIES)
    ejecuta("${OBJDUMP} -p" ${OBJDUMP} -p ${PREFIX}/${LIBDIR}/lib${lib}.so)
    if(NOT salida MATCHES "\n  SONAME +lib${lib}\\.so\\.${mayor}\n")
      message(FATAL_ERROR "lib${lib}.so: no soname lib${lib}.so.${mayor}")
    endif()
    file(READ_SYMLINK ${PREFIX}/${LIBDIR}/lib${lib}.so.${mayor} destino)
    if(NOT destino STREQUAL "lib${lib}.so.${VERSION}")
      message(FATAL_ERROR "lib${lib}.so.${mayor} -> ${destino}")
    endif()
  endforeach()
endif()

# Runs the consumer program EXE: on Windows beside copies of the installed
# DLLs (made here unless COPIADAS: the program's build copied them), on
# Linux as it is (the CMake build gave it the path of the installed
# libraries; the pkg-config build is linked with that path).
function(ejecuta_consumidor what exe)
  get_filename_component(dir ${exe} DIRECTORY)
  if(WINDOWS AND NOT ARGN STREQUAL "COPIADAS")
    file(GLOB dlls ${PREFIX}/${BINDIR}/*.dll)
    file(COPY ${dlls} DESTINATION ${dir})
  endif()
  execute_process(COMMAND ${RUN} ${exe} WORKING_DIRECTORY ${dir}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what}: the consumer program failed (${rc}):\n${out}${err}")
  endif()
endfunction()

# ---- a CMake project: find_package(zundra) ------------------------------------
# Windows: the installed toolchain file, whose find root holds the prefix
# it is installed in, and no prefix path.  Linux: the prefix path.
set(opciones "")
if(WINDOWS)
  list(APPEND opciones -DCMAKE_TOOLCHAIN_FILE=${PREFIX}/${LIBDIR}/cmake/zundra/${toolchain_instalado})
elseif(TOOLCHAIN)
  list(APPEND opciones -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DCMAKE_PREFIX_PATH=${PREFIX})
else()
  list(APPEND opciones -DCMAKE_C_COMPILER=${CC} -DCMAKE_PREFIX_PATH=${PREFIX})
endif()
set(sanitizers "")
if(SANITIZE)
  set(sanitizers -fsanitize=${SANITIZE})
  list(APPEND opciones -DCMAKE_C_FLAGS=${sanitizers} -DCMAKE_EXE_LINKER_FLAGS=${sanitizers})
endif()
ejecuta("configuring the consumer" ${CMAKE_COMMAND} -E env --unset=CMAKE_PREFIX_PATH
        ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/cmake
        -G ${GENERATOR} -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} ${opciones}
        -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DZUNDRA_VERSION=${VERSION})
file(STRINGS ${WORK}/cmake/CMakeCache.txt dir REGEX "^zundra_DIR:")
if(NOT dir STREQUAL "zundra_DIR:PATH=${PREFIX}/${LIBDIR}/cmake/zundra")
  message(FATAL_ERROR "the consumer found another zundra: ${dir}")
endif()
ejecuta("building the consumer" ${CMAKE_COMMAND} --build ${WORK}/cmake)
set(exe ${WORK}/cmake/consumidor)
if(WINDOWS)
  # $<TARGET_RUNTIME_DLLS> copied every DLL of the package beside the
  # program: the thirteen, as installed.
  set(exe ${exe}.exe)
  file(GLOB copiadas RELATIVE ${WORK}/cmake ${WORK}/cmake/*.dll)
  set(todas "")
  foreach(lib IN LISTS LIBRARIES)
    list(APPEND todas ${lib}.dll)
  endforeach()
  list(SORT copiadas)
  list(SORT todas)
  if(NOT copiadas STREQUAL todas)
    message(FATAL_ERROR "the consumer's build copied [${copiadas}], not [${todas}]")
  endif()
  foreach(dll IN LISTS copiadas)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/cmake/${dll}
                            ${PREFIX}/${BINDIR}/${dll} RESULT_VARIABLE distinta)
    if(distinta)
      message(FATAL_ERROR "the consumer's build copied another ${dll}")
    endif()
  endforeach()
  ejecuta_consumidor("CMake" ${exe} COPIADAS)
else()
  ejecuta_consumidor("CMake" ${exe})
endif()

# ---- the other pointer size --------------------------------------------------
# A project of the other Windows toolchain (32-bit against a 64-bit
# package, or the reverse) pointed straight at the installed package does
# not take it: the two sets do not mix in one process.
if(WINDOWS)
  file(MAKE_DIRECTORY ${WORK}/otra)
  file(WRITE ${WORK}/otra/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(otra LANGUAGES C)
find_package(zundra QUIET)
if(zundra_FOUND)
  message(FATAL_ERROR \"the package of another pointer size was taken\")
endif()
")
  ejecuta("a project of the other pointer size" ${CMAKE_COMMAND} -S ${WORK}/otra
          -B ${WORK}/otra/build -G ${GENERATOR} -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}
          -DCMAKE_TOOLCHAIN_FILE=${OTHER_TOOLCHAIN} -Dzundra_DIR=${PREFIX}/${LIBDIR}/cmake/zundra)
endif()

# ---- pkg-config ---------------------------------------------------------------
# Only the installed .pc files are seen (PKG_CONFIG_LIBDIR replaces the
# system's list).
set(pc ${CMAKE_COMMAND} -E env --unset=PKG_CONFIG_PATH
       PKG_CONFIG_LIBDIR=${PREFIX}/${LIBDIR}/pkgconfig ${PKG_CONFIG})
ejecuta("pkg-config --modversion" ${pc} --modversion zundra)
string(STRIP "${salida}" version)
if(NOT version STREQUAL VERSION)
  message(FATAL_ERROR "pkg-config gives zundra ${version}, not ${VERSION}")
endif()
ejecuta("pkg-config --cflags --libs" ${pc} --cflags --libs zundra)
separate_arguments(flags UNIX_COMMAND "${salida}")
set(exe ${WORK}/pkgconfig/consumidor)
set(extra -Wl,-rpath,${PREFIX}/${LIBDIR})
if(WINDOWS)
  set(exe ${exe}.exe)
  set(extra -static-libgcc)
endif()
string(REPLACE "." ";" partes "${VERSION}")
list(GET partes 0 v_mayor)
list(GET partes 1 v_menor)
list(GET partes 2 v_parche)
file(MAKE_DIRECTORY ${WORK}/pkgconfig)
ejecuta("compiling with pkg-config's flags" ${CC} -std=c99 -Wall -Wextra -pedantic -Werror
        ${sanitizers} "-DVERSION_ESPERADA=\"${VERSION}\"" -DMAYOR_ESPERADO=${v_mayor}
        -DMENOR_ESPERADO=${v_menor} -DPARCHE_ESPERADO=${v_parche}
        ${SOURCE}/consumidor.c -o ${exe} ${flags} ${extra})
ejecuta_consumidor("pkg-config" ${exe})
