# Installs the build BUILD into PREFIX with cmake --install, checks the
# layout and that the installed headers and documents lead only to
# installed files, then builds the consumer program SOURCE against the
# installed tree alone, twice: as a CMake project (find_package(zundra) and
# the build's generator; for Windows the installed toolchain file and no
# prefix path, with the DLLs copied beside the program by its own build)
# and with the flags pkg-config gives, and runs each program (through RUN
# when given: wine for Windows); then the guide's example, from its
# installed sources, the same two ways (CMake, and its Makefile run by MAKE).
#   BUILD PREFIX WORK SOURCE SOURCE_TREE GENERATOR MAKE_PROGRAM [TOOLCHAIN]
#   VERSION LIBRARIES BINDIR LIBDIR INCLUDEDIR DOCDIR WINDOWS CC PKG_CONFIG
#   MAKE OBJDUMP [SANITIZE] (the build's sanitizers, given to the consumers too)
#   Linux: READELF, [GDB] (shows a backtrace with the installed symbols);
#   Windows: READOBJ (llvm-readobj), [WINE] (plain wine, whose debugger shows
#   a backtrace with the installed PDBs)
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
  set(solo_windows "${LIBDIR}/cmake/zundra/(${t}|mingw-comun\\.cmake)")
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
# The record tool, with its manual page: roff (gzip-compressed) on Linux, text beside the
# program on Windows.
if(WINDOWS)
  list(APPEND esperados ${BINDIR}/zreg.exe ${BINDIR}/zreg.txt)
else()
  list(APPEND esperados ${BINDIR}/zreg share/man/man1/zreg.1.gz)
endif()
foreach(f IN LISTS esperados)
  if(NOT EXISTS ${PREFIX}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
# The installed libraries carry no debug information; their symbol files
# are installed apart.
comprueba_simbolos("cmake --install")
# Nothing but the libraries, what builds against them, the record tool and
# the documents: no test or other program is installed.
file(GLOB_RECURSE instalados RELATIVE ${PREFIX} ${PREFIX}/*)
# One pattern per kind of file: CMake's expressions hold at most nine groups.
set(permitidos
  "${INCLUDEDIR}/zundra/([a-z0-9]+|zundra_version)\\.h"
  "${LIBDIR}/cmake/zundra/zundra[A-Za-z-]+\\.cmake"
  "${LIBDIR}/pkgconfig/[a-z0-9]+\\.pc"
  "${BINDIR}/[a-z0-9]+\\.(dll|pdb)"
  "${BINDIR}/zreg(\\.exe|\\.txt)?|share/man/man1/zreg\\.1\\.gz"
  "${LIBDIR}/(lib[a-z0-9]+\\.(dll\\.a|so[.0-9]*)|[a-z0-9]+\\.(def|lib))"
  "lib/debug/\\.build-id/[0-9a-f][0-9a-f]/[0-9a-f]+\\.debug"
  "${DOCDIR}/(LICENSE|CHANGELOG\\.md|docs/([a-z0-9]+|README)\\.md)"
  "${DOCDIR}/examples/(inicio\\.c|genmuestra\\.c|muestra\\.txt|usa_muestra\\.c)"
  "${DOCDIR}/examples/guia/(esquinas\\.txt|genesquinas\\.c|usa_esquinas\\.c|esquinas_propio\\.c|CMakeLists\\.txt|Makefile)")
if(solo_windows)
  list(APPEND permitidos "${solo_windows}")
endif()
foreach(f IN LISTS instalados)
  set(permitido FALSE)
  foreach(patron IN LISTS permitidos)
    if(f MATCHES "^(${patron})$")
      set(permitido TRUE)
    endif()
  endforeach()
  if(NOT permitido)
    message(FATAL_ERROR "installed and not expected: ${f}")
  endif()
endforeach()

# What is installed to be read (the headers, the pages of docs/ with the
# users' front page docs/uso.md, the examples) leads only to installed
# files: it names no file of the library's sources, nor of the source
# tree's build and scripts (the top-level README.md and CMakeLists.txt,
# cmake/, scripts/), which someone with only the install does not have;
# and each page of docs/ that it names is installed.  A page about the
# source tree's tests or benchmarks (garantias.md, benchmarks.md) may name
# its files when it tells the reader so, in the words "an installed zundra
# holds none of them".  CHANGELOG.md is the source tree's history and
# names its files by design.
file(GLOB_RECURSE textos ${PREFIX}/${INCLUDEDIR}/zundra/*.h ${PREFIX}/${DOCDIR}/docs/*.md
     ${PREFIX}/${DOCDIR}/examples/*)
set(fuente "((siblings|frame|codewriting|genrules|records|tools)/[A-Za-z0-9_/]+|include/[A-Za-z0-9_]+)\\.(h|c|cpp|def)")
set(arbol "(^|[^A-Za-z0-9_./-])((scripts|cmake)/[A-Za-z0-9_.-]+|README\\.md|CMakeLists\\.txt)")
foreach(texto IN LISTS textos)
  file(READ ${texto} contenido)
  if(contenido MATCHES "${fuente}")
    message(FATAL_ERROR "${texto} names a source file: ${CMAKE_MATCH_0}")
  endif()
  set(nombrados "")
  string(FIND "${contenido}" "an installed zundra holds none of them" avisa)
  if(avisa EQUAL -1)
    string(REGEX MATCHALL "${arbol}" nombrados "${contenido}")
  endif()
  foreach(nombre IN LISTS nombrados)
    string(REGEX REPLACE "^[^A-Za-z]" "" nombre "${nombre}")
    # A bare name is that of an installed document when one has it (the
    # guide names its example's CMakeLists.txt, docs/README.md is the index).
    set(instalado "")
    if(NOT nombre MATCHES "/")
      file(GLOB_RECURSE instalado ${PREFIX}/${DOCDIR}/${nombre} ${PREFIX}/${DOCDIR}/*/${nombre})
    endif()
    if(NOT instalado)
      message(FATAL_ERROR "${texto} names ${nombre}, a file of the source tree only")
    endif()
  endforeach()
  string(REGEX MATCHALL "docs/[a-z0-9]+\\.md" nombradas "${contenido}")
  foreach(pagina IN LISTS nombradas)
    if(NOT EXISTS ${PREFIX}/${DOCDIR}/${pagina})
      message(FATAL_ERROR "${texto} names ${pagina}, which is not installed")
    endif()
  endforeach()
endforeach()
# The installed tool runs from the prefix alone (its libraries found
# beside it: lib/ through its run path, the DLLs in its own folder).
if(WINDOWS)
  set(zreg ${PREFIX}/${BINDIR}/zreg.exe)
else()
  set(zreg ${PREFIX}/${BINDIR}/zreg)
endif()
ejecuta("installed zreg" ${RUN} ${zreg} --version)
if(NOT salida MATCHES "^zreg ${VERSION}\n")
  message(FATAL_ERROR "installed zreg --version gives: ${salida}")
endif()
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

# The tests' wine prefix (the one scripts/wine-run.sh uses), which the
# installed toolchain file is given below, and for the 32-bit file the
# architecture the tests ask for.
set(exe_suf_depurador "")
set(opciones "")
if(WINDOWS)
  set(exe_suf_depurador .exe)
  if(toolchain_instalado MATCHES "x86_64")
    set(variable_prefijo ZUNDRA_WINEPREFIX64)
    set(prefijo_wine "$ENV{HOME}/.cache/zundra-wine64")
  else()
    set(variable_prefijo ZUNDRA_WINEPREFIX)
    set(prefijo_wine "$ENV{HOME}/.cache/zundra-wine")
    if(DEFINED ENV{ZUNDRA_WINEARCH})
      list(APPEND opciones -DZUNDRA_WINEARCH=$ENV{ZUNDRA_WINEARCH})
    endif()
  endif()
  if(DEFINED ENV{${variable_prefijo}})
    set(prefijo_wine "$ENV{${variable_prefijo}}")
  endif()
  list(APPEND opciones -D${variable_prefijo}=${prefijo_wine})
endif()

# ---- a debugger with the installed symbols -------------------------------------
# A program that crashes in a report handler called from qbassert's
# error_interno, run under a debugger: the backtrace through the stripped
# library names error_interno's source line only with the symbol files.
#   Linux: gdb told the install's debug folder, then an empty one.
#   Windows: wine's own debugger (winedbg, which wine starts on the crash;
#   the tests' runner turns it off, so plain wine runs here), beside the
#   installed DLLs with their PDBs, then without them.
file(MAKE_DIRECTORY ${WORK}/depurador/con ${WORK}/depurador/sin)
set(choque ${WORK}/depurador/choque${exe_suf_depurador})
if(GDB OR (WINDOWS AND WINE))
  set(rpath "")
  if(NOT WINDOWS)
    set(rpath -Wl,-rpath,${PREFIX}/${LIBDIR})
  endif()
  ejecuta("compiling the crashing program" ${CC} -g ${SOURCE}/../choque.c -o ${choque}
          -I${PREFIX}/${INCLUDEDIR}/zundra -L${PREFIX}/${LIBDIR} -lqbassert -lquibstr ${rpath})
endif()
if(GDB)
  foreach(caso IN ITEMS "${PREFIX}/lib/debug|error_interno \\(expresion=[^\n]*\\) at [^\n]*qbassert\\.cpp:[0-9]+\n"
                        "${WORK}/depurador/sin|error_interno \\(\\) from [^\n]*libqbassert\\.so")
    string(REPLACE "|" ";" caso "${caso}")
    list(GET caso 0 carpeta)
    list(GET caso 1 esperado)
    execute_process(COMMAND ${GDB} -q -batch -nx -iex "set debug-file-directory ${carpeta}"
                            -ex run -ex bt ${choque}
                    OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT out MATCHES "#[0-9]+ +0x[0-9a-f]+ in ${esperado}")
      message(FATAL_ERROR "gdb with the debug folder ${carpeta}: no frame matching ${esperado}:\n${out}${err}")
    endif()
  endforeach()
endif()
if(WINDOWS AND WINE)
  file(GLOB dlls ${PREFIX}/${BINDIR}/*.dll)
  file(GLOB pdbs ${PREFIX}/${BINDIR}/*.pdb)
  file(COPY ${choque} ${dlls} ${pdbs} DESTINATION ${WORK}/depurador/con)
  file(COPY ${choque} ${dlls} DESTINATION ${WORK}/depurador/sin)
  # With the PDBs a frame is error_interno with its source line; without
  # them qbassert's frames are bare offsets and no source line is named.
  # The crash is told by wine's backtrace, not by the status: under load
  # wine was seen to end a crashed program, after its debugger's trace,
  # with status 0.
  foreach(carpeta IN ITEMS con sin)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${prefijo_wine} WINEDEBUG=-all
                            ${WINE} choque.exe
                    WORKING_DIRECTORY ${WORK}/depurador/${carpeta}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(traza "${out}${err}")
    set(con_fuente "\n[ =>]*[0-9]+ 0x[0-9a-f]+ error_interno\\+0x[0-9a-f]+\\([^\n]*\\) \\[[^\n]*qbassert\\.cpp:[0-9]+\\] in qbassert ")
    if(NOT traza MATCHES "\nBacktrace:\n" OR
       (carpeta STREQUAL "con" AND NOT traza MATCHES "${con_fuente}") OR
       (carpeta STREQUAL "sin" AND (traza MATCHES "qbassert\\.cpp" OR
                                    NOT traza MATCHES "\n[ =>]*[0-9]+ 0x[0-9a-f]+ in qbassert \\(\\+0x")))
      message(FATAL_ERROR "winedbg, ${carpeta} the PDBs (${rc}):\n${traza}")
    endif()
  endforeach()
endif()

# ---- a CMake project: find_package(zundra) ------------------------------------
# The imported targets carry include folders and libraries only: the
# tree's own warnings, definitions, sanitizers and link options stay in
# its build (the interface target zundra_opciones), never in a consumer's.
file(GLOB objetivos ${PREFIX}/${LIBDIR}/cmake/zundra/zundraTargets*.cmake)
foreach(f IN LISTS objetivos)
  file(STRINGS ${f} propias REGEX "INTERFACE_(COMPILE_OPTIONS|COMPILE_DEFINITIONS|LINK_OPTIONS)|zundra_opciones")
  if(propias)
    message(FATAL_ERROR "${f} hands the build's own options to consumers:\n${propias}")
  endif()
endforeach()

# Windows: the installed toolchain file, whose find root holds the prefix
# it is installed in, and no prefix path.  Linux: the prefix path.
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
if(WINDOWS)
  string(REGEX REPLACE "([][+.*()^$])" "\\\\\\1" p "${prefijo_wine}")
  if(NOT salida MATCHES "-- zundra: programs run under [^\n]+ in the wine prefix ${p} \\(win(32|64); ${variable_prefijo}\\)\n")
    message(FATAL_ERROR "the installed toolchain file did not say it runs wine in ${prefijo_wine}:\n${salida}")
  endif()
endif()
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

# ---- the guide's example ------------------------------------------------------
# The installed sources of examples/guia built as docs/guia.md tells: as a
# CMake project (find_package; the build runs the generator, and depends
# on it) and with its Makefile (pkg-config's flags).  Each build's program
# runs and checks what the module holds, the wide literal made from UTF-8
# included; the two builds write the same files, which are the ones the
# guide shows (GUIA), so every system's build writes the same bytes.  The
# CMake project is built in parallel, then again with nothing changed: the
# first build runs the generator once, the second not at all, and no date
# of the module or of the hand-written part moves.  Then the generator runs
# by hand on the CMake build's folder: a run with nothing to do, a run
# over a damaged state file (reported with its line, field and the report
# contexts; the module is written anew and the run fails), a run with
# nothing to do again, and a run into a folder named with "/", whose
# reports name files with "\" alone.  Last, edits of the generator, in
# this build and in one by CMake's Makefile generator.
include(${CMAKE_CURRENT_LIST_DIR}/guia.cmake)
set(guia ${WORK}/guia)
set(exe_suf "")
if(WINDOWS)
  set(exe_suf .exe)
endif()
function(copia_guia dir)
  file(COPY ${PREFIX}/${DOCDIR}/examples/guia/ DESTINATION ${dir})
endfunction()
# Runs the guide's generator in dir on table, with the other arguments;
# sets rc, out and err.
function(genera dir tabla)
  execute_process(COMMAND ${RUN} ${dir}/genesquinas${exe_suf} ${tabla} ${ARGN}
                  WORKING_DIRECTORY ${dir} RESULT_VARIABLE r OUTPUT_VARIABLE o ERROR_VARIABLE e)
  string(REPLACE "\r" "" o "${o}")
  string(REPLACE "\r" "" e "${e}")
  set(rc ${r} PARENT_SCOPE)
  set(out "${o}" PARENT_SCOPE)
  set(err "${e}" PARENT_SCOPE)
endfunction()

copia_guia(${guia}/fuente)
set(tabla ${guia}/fuente/esquinas.txt)
# Windows: the build runs the generator under wine, in the tests' prefix
# (named to the toolchain file above).
ejecuta("configuring the guide's example" ${CMAKE_COMMAND} -E env --unset=CMAKE_PREFIX_PATH
        ${CMAKE_COMMAND} -S ${guia}/fuente -B ${guia}/cmake -G ${GENERATOR}
        -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} ${opciones} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
guia_dos_construcciones(${guia}/fuente ${guia}/cmake)
# The command that ran the generator is wine in that prefix.
if(WINDOWS AND GENERATOR STREQUAL "Ninja")
  file(READ ${guia}/cmake/build.ninja ninja)
  if(NOT ninja MATCHES " -E env WINEPREFIX=${p}( WINEARCH=win(32|64))? [^ \n]*wine [^\n]*genesquinas")
    message(FATAL_ERROR "the guide's build did not run its generator under wine in ${prefijo_wine}")
  endif()
endif()
guia_compara_generados(${SOURCE_TREE}/docs/guia.md ${guia}/bloques ${guia}/cmake ${guia}/fuente)

genera(${guia}/cmake ${tabla})
if(NOT rc EQUAL 0 OR NOT out MATCHES "esquinas.h and esquinas.c up to date \\(run 1\\)")
  message(FATAL_ERROR "a second run of the generator (${rc}):\n${out}${err}")
endif()
file(READ ${guia}/cmake/esquinas.estado.txt estado)
string(REGEX REPLACE "crc_tabla = [0-9]+" "crc_tabla = abc" estado "${estado}")
file(WRITE ${guia}/cmake/esquinas.estado.txt "${estado}")
genera(${guia}/cmake ${tabla})
if(rc EQUAL 0 OR NOT out MATCHES "esquinas.h and esquinas.c written \\(run 1\\)" OR
   NOT err MATCHES "genesquinas: fundix: linea 3, campo 'crc_tabla': [^\n]*\"abc\" \\[fundix, line [0-9]+\\] in: Tabla [^\n]*esquinas.txt > Leyendo fichero esquinas.estado.txt\n")
  message(FATAL_ERROR "the run over a damaged state (${rc}):\n${out}${err}")
endif()
genera(${guia}/cmake ${tabla})
if(NOT rc EQUAL 0 OR NOT out MATCHES "up to date \\(run 1\\)" OR NOT err STREQUAL "")
  message(FATAL_ERROR "the run after the damaged state (${rc}):\n${out}${err}")
endif()
# A folder named with "/": the composed names and every report use "\";
# the hand-written part beside the table is read through them too.
file(MAKE_DIRECTORY ${guia}/cmake/otra/carpeta)
genera(${guia}/cmake ${tabla} otra/carpeta)
if(NOT rc EQUAL 0 OR out MATCHES "/" OR
   NOT out MATCHES "otra\\\\carpeta\\\\esquinas.h and otra\\\\carpeta\\\\esquinas.c written \\(run 1\\)\n" OR
   NOT out MATCHES "\\\\fuente\\\\esquinas_propio.c: 1 definition\\(s\\) still marked Implementar!!!!\n" OR
   NOT EXISTS ${guia}/cmake/otra/carpeta/esquinas.estado.txt)
  message(FATAL_ERROR "a run into otra/carpeta (${rc}):\n${out}${err}")
endif()

# pkg-config: the Makefile, the make of the host.  Windows: the DLLs
# copied into the folder first, since make runs the generator there.
copia_guia(${guia}/make)
set(make_args CC=${CC} PKG_CONFIG=${PKG_CONFIG}
    "CFLAGS=-std=c99 -Wall -Wextra -pedantic -Werror ${sanitizers}")
if(WINDOWS)
  file(GLOB dlls ${PREFIX}/${BINDIR}/*.dll)
  file(COPY ${dlls} DESTINATION ${guia}/make)
  list(APPEND make_args EXE=.exe RUN=${RUN} "LDFLAGS=-static-libgcc")
else()
  list(APPEND make_args "LDFLAGS=-Wl,-rpath,${PREFIX}/${LIBDIR} ${sanitizers}")
endif()
ejecuta("the guide's Makefile" ${CMAKE_COMMAND} -E env --unset=PKG_CONFIG_PATH
        PKG_CONFIG_LIBDIR=${PREFIX}/${LIBDIR}/pkgconfig ${MAKE} -C ${guia}/make ${make_args})
ejecuta_consumidor("the guide's example, make" ${guia}/make/usa_esquinas${exe_suf} COPIADAS)
foreach(f IN ITEMS esquinas.h esquinas.c esquinas_propio.c)
  if(f STREQUAL "esquinas_propio.c")
    set(de_cmake ${guia}/fuente/${f})
  else()
    set(de_cmake ${guia}/cmake/${f})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${guia}/make/${f} ${de_cmake}
                  RESULT_VARIABLE distinto)
  if(distinto)
    message(FATAL_ERROR "the two builds of the guide's example wrote different ${f}")
  endif()
endforeach()
# The hand-written part as shipped is the generator's skeleton: a run in a
# folder without it writes the same file.
file(MAKE_DIRECTORY ${guia}/esqueleto)
file(COPY ${guia}/fuente/esquinas.txt DESTINATION ${guia}/esqueleto)
genera(${guia}/cmake ${guia}/esqueleto/esquinas.txt ${guia}/esqueleto)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${guia}/esqueleto/esquinas_propio.c
                        ${guia}/fuente/esquinas_propio.c RESULT_VARIABLE distinto)
if(NOT rc EQUAL 0 OR distinto)
  message(FATAL_ERROR "the generator's skeleton is not the shipped esquinas_propio.c (${rc}):\n"
                      "${out}${err}")
endif()

# Edits of the generator (guia_ediciones), in this build and in one by
# CMake's Makefile generator, which runs the usual idiom differently.
guia_ediciones(${guia}/fuente ${guia}/cmake)
copia_guia(${guia}/fuente_make)
ejecuta("configuring the guide's example for make" ${CMAKE_COMMAND} -E env
        --unset=CMAKE_PREFIX_PATH ${CMAKE_COMMAND} -S ${guia}/fuente_make -B ${guia}/cmake_make
        -G "Unix Makefiles" -DCMAKE_MAKE_PROGRAM=${MAKE} ${opciones}
        -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
guia_dos_construcciones(${guia}/fuente_make ${guia}/cmake_make)
guia_ediciones(${guia}/fuente_make ${guia}/cmake_make)
