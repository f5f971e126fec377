# Makes the binary packages with CPack (CONFIG: the build's CPackConfig.cmake)
# in WORK and checks them.  Two archives, zundra-VERSION-SYSTEM and
# zundra-VERSION-SYSTEM-simbolos (.tar.gz on Linux, .zip on Windows; SYSTEM
# linux-<processor>, win32 or win64), each holding its part of the
# installed tree under the folder zundra-VERSION-SYSTEM: the first the
# libraries, headers, pkg-config and CMake files and the documents (LICENSE,
# CHANGELOG.md, the pages of docs/ and the examples), its libraries without
# debug information; the second their symbol files.  On Linux the Debian
# packages hold the same tree under /usr: one runtime package per library,
# named after its soname, libzundra-dev, libzundra1-dbg, zundra-zreg (the
# record tool) and python3-zundra (the Python package), each with its
# control fields, copyright and changelog; they are read with dpkg-deb,
# unpacked into WORK (never installed) and, with LINTIAN given, checked by
# lintian, which must report no error and no warning.
#   CPACK CONFIG WORK VERSION LIBRARIES WINDOWS BINDIR LIBDIR INCLUDEDIR
#   DOCDIR SOURCE_TREE OBJDUMP SYSTEM; Linux: DPKG_DEB READELF PYTHON [LINTIAN];
#   Windows: TOOLCHAIN_NAME (the toolchain file installed with the package),
#   READOBJ
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/comun.cmake)

# Fails unless every file of the list MUESTRAS is in the listing LISTA,
# under the folder RAIZ.
function(comprueba_lista paquete raiz lista)
  foreach(f IN LISTS muestras)
    if(NOT "${raiz}${f}" IN_LIST lista)
      message(FATAL_ERROR "${paquete} lacks ${raiz}${f}")
    endif()
  endforeach()
endfunction()

# Fails when a library under DIR (the unpacked tree) has a debug section.
function(comprueba_sin_depuracion paquete dir)
  foreach(lib IN LISTS binarios)
    ejecuta("${OBJDUMP} -h ${lib}" ${OBJDUMP} -h ${dir}/${lib})
    if(salida MATCHES "[ \t](\\.debug_[a-z_]+)")
      message(FATAL_ERROR "${paquete}: ${lib} is not stripped (${CMAKE_MATCH_1})")
    endif()
  endforeach()
endfunction()

file(REMOVE_RECURSE ${WORK})
ejecuta("cpack" ${CPACK} --config ${CONFIG} -B ${WORK})

# What every package holds.
set(muestras ${INCLUDEDIR}/zundra/zundra.h ${INCLUDEDIR}/zundra/zundra_version.h
     ${INCLUDEDIR}/zundra/qbtipos.h ${LIBDIR}/cmake/zundra/zundraConfig.cmake
     ${LIBDIR}/pkgconfig/zundra.pc)
documentos_instalados(docs)
list(APPEND muestras ${docs})
set(binarios "")
foreach(lib IN LISTS LIBRARIES)
  if(WINDOWS)
    list(APPEND binarios ${BINDIR}/${lib}.dll)
  else()
    list(APPEND binarios ${LIBDIR}/lib${lib}.so.${VERSION})
  endif()
endforeach()
list(APPEND muestras ${binarios})

# ---- the archives -------------------------------------------------------------
if(WINDOWS)
  set(ext zip)
  list(APPEND muestras ${LIBDIR}/libzundra.dll.a ${LIBDIR}/zundra.lib ${LIBDIR}/zundra.def
       ${LIBDIR}/cmake/zundra/${TOOLCHAIN_NAME} ${LIBDIR}/cmake/zundra/mingw-comun.cmake)
  set(herramienta ${BINDIR}/zreg.exe ${BINDIR}/zreg.txt)
else()
  set(ext tar.gz)
  list(APPEND muestras ${LIBDIR}/libzundra.so)
  set(herramienta ${BINDIR}/zreg share/man/man1/zreg.1.gz)
endif()
set(raiz zundra-${VERSION}-${SYSTEM})
file(GLOB archivos RELATIVE ${WORK} ${WORK}/*.${ext})
list(SORT archivos)
if(NOT archivos STREQUAL "${raiz}-simbolos.${ext};${raiz}.${ext}")
  message(FATAL_ERROR "cpack made [${archivos}], not ${raiz}.${ext} and ${raiz}-simbolos.${ext}")
endif()
# Lists archive A (in `lista`, each name without the root folder) after
# checking that every name is under the root folder.
function(lista_archivo a)
  ejecuta("listing ${a}" ${CMAKE_COMMAND} -E tar tf ${WORK}/${a})
  string(REPLACE "\n" ";" l "${salida}")
  set(r "")
  list(REMOVE_ITEM l "")
  foreach(f IN LISTS l)
    if(NOT f MATCHES "^${raiz}/(.*)$")
      message(FATAL_ERROR "${a}: ${f} is not under ${raiz}/")
    endif()
    set(nombre "${CMAKE_MATCH_1}")
    if(NOT nombre STREQUAL "" AND NOT nombre MATCHES "/$")
      list(APPEND r "${nombre}")
    endif()
  endforeach()
  set(lista ${r} PARENT_SCOPE)
endfunction()
lista_archivo(${raiz}.${ext})
comprueba_lista(${raiz}.${ext} "" "${lista}")
# The record tool is in the archive too (on Debian, a package of its own).
set(muestras_generales ${muestras})
set(muestras ${herramienta})
comprueba_lista(${raiz}.${ext} "" "${lista}")
set(muestras ${muestras_generales})
set(principal ${lista})
lista_archivo(${raiz}-simbolos.${ext})
set(de_simbolos ${lista})
# Both unpack into one tree, the install's: the symbol files beside the
# libraries they belong to.
file(MAKE_DIRECTORY ${WORK}/archivo)
foreach(a IN ITEMS ${raiz}.${ext} ${raiz}-simbolos.${ext})
  ejecuta("unpacking ${a}" ${CMAKE_COMMAND} -E chdir ${WORK}/archivo ${CMAKE_COMMAND} -E tar xf ${WORK}/${a})
endforeach()
set(PREFIX ${WORK}/archivo/${raiz})
comprueba_simbolos("the archives")
if(NOT WINDOWS)
  # The archive's tool finds the libraries of its own tree, wherever it is
  # unpacked (its RUNPATH leads from bin to the library folder).
  ejecuta("zreg --version from the archive" ${PREFIX}/${BINDIR}/zreg --version)
endif()
list(SORT simbolos)
list(SORT de_simbolos)
if(NOT de_simbolos STREQUAL simbolos)
  message(FATAL_ERROR "${raiz}-simbolos.${ext} holds [${de_simbolos}], not [${simbolos}]")
endif()
foreach(f IN LISTS simbolos)
  if(f IN_LIST principal)
    message(FATAL_ERROR "${raiz}.${ext} holds the symbol file ${f}")
  endif()
endforeach()

if(WINDOWS)
  return()
endif()

# ---- the Debian packages ------------------------------------------------------
set(muestras_desarrollo ${muestras})
list(REMOVE_ITEM muestras_desarrollo ${binarios})
# Lists the files of the Debian package DEB (in `lista`, "usr/..." without the
# leading "./"; no folders) and its control fields (in `campos`).
function(lee_deb deb)
  ejecuta("dpkg-deb --info ${deb}" ${DPKG_DEB} --info ${WORK}/${deb})
  set(campos "${salida}" PARENT_SCOPE)
  ejecuta("dpkg-deb --contents ${deb}" ${DPKG_DEB} --contents ${WORK}/${deb})
  # One file a line, "./usr/..." last after the mode, owner, size, date.
  string(REGEX REPLACE "[^\n]* \\./usr/" "usr/" salida "${salida}")
  string(REGEX REPLACE " -> [^\n]*" "" salida "${salida}")
  string(REPLACE "\n" ";" l "${salida}")
  list(FILTER l INCLUDE REGEX "^usr/.*[^/]$")
  set(lista ${l} PARENT_SCOPE)
endfunction()
# Fails unless the control fields `campos` of DEB match each of ARGN.
function(comprueba_campos deb)
  foreach(campo IN LISTS ARGN)
    if(NOT campos MATCHES "\n ${campo}")
      message(FATAL_ERROR "${deb}: no control field matching \"${campo}\":\n${campos}")
    endif()
  endforeach()
endfunction()

set(version_deb ${VERSION}-1)
string(REGEX MATCH "^[0-9]+" mayor "${VERSION}")
set(comunes "Version: ${version_deb}\n" "Maintainer: zundra developers <dev@zundra\\.invalid>\n"
    "Description: [^\n]+\n [^\n]+")
# Every package holds its copyright and changelog, in its own folder.
function(comprueba_documentos_debian deb paquete)
  set(muestras share/doc/${paquete}/copyright share/doc/${paquete}/changelog.Debian.gz)
  comprueba_lista(${deb} "usr/" "${lista}")
endfunction()

set(esperados "")
set(runtimes "")
foreach(lib IN LISTS LIBRARIES)
  # Debian's name for the package of lib<lib>.so.<major>: lib<lib><major>,
  # with a hyphen before the major when the name ends in a digit.
  set(paquete lib${lib}${mayor})
  if(lib MATCHES "[0-9]$")
    set(paquete lib${lib}-${mayor})
  endif()
  list(APPEND runtimes ${paquete})
  set(deb ${paquete}_${version_deb}_amd64.deb)
  list(APPEND esperados ${deb})
  if(NOT EXISTS ${WORK}/${deb})
    message(FATAL_ERROR "cpack made no ${deb}")
  endif()
  lee_deb(${deb})
  comprueba_campos(${deb} "Package: ${paquete}\n" "Section: libs\n" "Depends: [^\n]*libc6 "
                   "Description: zundra library ${lib}: " ${comunes})
  # ldconfig through the trigger; no maintainer script.
  if(NOT campos MATCHES " triggers *\n" OR NOT campos MATCHES " shlibs *\n" OR
     campos MATCHES " (postinst|postrm|preinst|prerm)[ \n]")
    message(FATAL_ERROR "${deb}: control files are not shlibs and triggers:\n${campos}")
  endif()
  set(muestras ${LIBDIR}/lib${lib}.so.${VERSION} ${LIBDIR}/lib${lib}.so.${mayor})
  comprueba_lista(${deb} "usr/" "${lista}")
  comprueba_documentos_debian(${deb} ${paquete})
  foreach(f IN LISTS lista)
    if(NOT f MATCHES "^usr/(${LIBDIR}/lib${lib}\\.so\\.[.0-9]+|share/doc/${paquete}/.*|share/lintian/overrides/${paquete})$")
      message(FATAL_ERROR "${deb} holds ${f}")
    endif()
  endforeach()
endforeach()
set(depende_de_todas "")
foreach(p IN LISTS runtimes)
  list(APPEND depende_de_todas "Depends: [^\n]*${p} \\(= ${version_deb}\\)")
endforeach()

# The development package: every file of the install but the libraries
# themselves and their symbols.
set(deb libzundra-dev_${version_deb}_amd64.deb)
list(APPEND esperados ${deb})
lee_deb(${deb})
comprueba_campos(${deb} "Package: libzundra-dev\n" "Section: libdevel\n"
                 "Description: zundra and its sibling libraries: development files\n" ${comunes}
                 ${depende_de_todas})
set(muestras ${muestras_desarrollo})
comprueba_lista(${deb} "usr/" "${lista}")
comprueba_documentos_debian(${deb} libzundra-dev)

set(deb libzundra${mayor}-dbg_${version_deb}_amd64.deb)
list(APPEND esperados ${deb})
lee_deb(${deb})
comprueba_campos(${deb} "Package: libzundra${mayor}-dbg\n" "Section: debug\n"
                 "Description: zundra and its sibling libraries: debug symbols\n" ${comunes}
                 ${depende_de_todas})
set(muestras ${simbolos})
comprueba_lista(${deb} "usr/" "${lista}")
comprueba_documentos_debian(${deb} libzundra${mayor}-dbg)

# The record tool: the program and its compressed manual page, depending on
# the packages of the libraries it links and on the C runtime; the program
# carries no RUNPATH (the libraries are in the linker's search path).
set(deb zundra-zreg_${version_deb}_amd64.deb)
list(APPEND esperados ${deb})
lee_deb(${deb})
comprueba_campos(${deb} "Package: zundra-zreg\n" "Section: utils\n" "Architecture: amd64\n"
                 "Depends: [^\n]*libc6 " "Depends: [^\n]*libzundra${mayor} \\(= ${version_deb}\\)"
                 "Depends: [^\n]*libfundix${mayor} \\(= ${version_deb}\\)"
                 "Description: zreg, a tool for zundra's record files\n" ${comunes})
set(muestras bin/zreg share/man/man1/zreg.1.gz)
comprueba_lista(${deb} "usr/" "${lista}")
comprueba_documentos_debian(${deb} zundra-zreg)
foreach(f IN LISTS lista)
  if(NOT f MATCHES "^usr/(bin/zreg|share/man/man1/zreg\\.1\\.gz|share/doc/zundra-zreg/.*|share/lintian/overrides/zundra-zreg)$")
    message(FATAL_ERROR "${deb} holds ${f}")
  endif()
endforeach()

# The Python package: the module's sources in Debian's dist-packages (no
# byte-compiled file) and the guide's generator in Python.
set(deb python3-zundra_${version_deb}_all.deb)
list(APPEND esperados ${deb})
lee_deb(${deb})
comprueba_campos(${deb} "Package: python3-zundra\n" "Section: python\n" "Architecture: all\n"
                 "Depends: [^\n]*python3[,\n]"
                 "Description: zundra for source-code generators written in Python 3\n"
                 ${comunes} ${depende_de_todas})
set(python_dir lib/python3/dist-packages/zundra)
set(muestras ${python_dir}/__init__.py ${python_dir}/_carga.py ${python_dir}/_instalacion.py
    ${DOCDIR}/examples/guia/genesquinas.py)
comprueba_lista(${deb} "usr/" "${lista}")
comprueba_documentos_debian(${deb} python3-zundra)
foreach(f IN LISTS lista)
  if(NOT f MATCHES "^usr/(${python_dir}/[a-z_]+\\.py|${DOCDIR}/examples/guia/genesquinas\\.py|share/doc/python3-zundra/.*|share/lintian/overrides/python3-zundra)$")
    message(FATAL_ERROR "${deb} holds ${f}")
  endif()
endforeach()

file(GLOB debs RELATIVE ${WORK} ${WORK}/*.deb)
list(SORT debs)
list(SORT esperados)
if(NOT debs STREQUAL esperados)
  message(FATAL_ERROR "cpack made [${debs}], not [${esperados}]")
endif()
# Installed together (unpacked into one tree), the packages give the
# libraries without debug information and their symbol files.
foreach(deb IN LISTS debs)
  ejecuta("dpkg-deb -x ${deb}" ${DPKG_DEB} -x ${WORK}/${deb} ${WORK}/deb)
endforeach()
set(PREFIX ${WORK}/deb/usr)
comprueba_simbolos("the Debian packages")
# The tool runs there, finding the libraries in the multiarch folder (as
# the linker's cache does once installed), with no RUNPATH of its own.
ejecuta("readelf -d zreg" ${READELF} -d ${PREFIX}/bin/zreg)
if(salida MATCHES "\\((RUNPATH|RPATH)\\)[^\n]*")
  message(FATAL_ERROR "the Debian package's zreg has ${CMAKE_MATCH_0}")
endif()
ejecuta("zreg --version from the Debian packages" ${CMAKE_COMMAND} -E env
        LD_LIBRARY_PATH=${PREFIX}/${LIBDIR} ${PREFIX}/bin/zreg --version)
if(NOT salida MATCHES "^zreg ${VERSION}\n")
  message(FATAL_ERROR "the Debian package's zreg --version gives: ${salida}")
endif()
# The Python module, from the unpacked dist-packages with no library folder
# named, loads all thirteen libraries from the unpacked multiarch folder
# (the path from its own folder that it recorded) and calls one.  The
# script's lines are apart by newlines: a semicolon would split the list.
ejecuta("python3 -c 'import zundra' from the Debian packages" ${CMAKE_COMMAND} -E env
        --unset=ZUNDRA_LIB_DIR --unset=LD_LIBRARY_PATH PYTHONDONTWRITEBYTECODE=1
        PYTHONPATH=${PREFIX}/lib/python3/dist-packages
        ${PYTHON} -c "import zundra
print(zundra.utilgen_proyecto_de_path('c:\\\\a\\\\planos\\\\x.c'))
for b in zundra._c._bibliotecas.values(): print(b._name)")
string(REPLACE "\n" ";" cargadas "${salida}")
list(POP_FRONT cargadas proyecto)
list(REMOVE_ITEM cargadas "")
list(LENGTH cargadas n)
list(LENGTH LIBRARIES n_libs)
if(NOT proyecto STREQUAL "planos" OR NOT n EQUAL n_libs)
  message(FATAL_ERROR "the Debian package's module gives:\n${salida}")
endif()
file(REAL_PATH ${PREFIX}/${LIBDIR} multiarch)
foreach(c IN LISTS cargadas)
  file(REAL_PATH ${c} c)
  get_filename_component(carpeta ${c} DIRECTORY)
  if(NOT carpeta STREQUAL multiarch)
    message(FATAL_ERROR "the Debian package's module loaded ${c}, not from ${multiarch}")
  endif()
endforeach()

if(LINTIAN)
  execute_process(COMMAND ${LINTIAN} --fail-on error,warning ${debs} WORKING_DIRECTORY ${WORK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR out MATCHES "(^|\n)[EW]: ")
    message(FATAL_ERROR "lintian (${rc}):\n${out}${err}")
  endif()
endif()
