# Makes the binary packages with CPack (CONFIG: the build's CPackConfig.cmake)
# in WORK and checks them.  Two archives, zundra-VERSION-SYSTEM and
# zundra-VERSION-SYSTEM-simbolos (.tar.gz on Linux, .zip on Windows; SYSTEM
# linux-<processor>, win32 or win64), each holding its part of the
# installed tree under the folder zundra-VERSION-SYSTEM: the first the
# libraries, headers, pkg-config and CMake files and the documents (LICENSE,
# CHANGELOG.md, the pages of docs/ and the examples), its libraries without
# debug information; the second their symbol files.  On Linux the Debian
# packages hold the same tree under /usr: one runtime package per library,
# named after its soname, libzundra-dev and libzundra1-dbg, each with its
# control fields, copyright and changelog; they are read with dpkg-deb,
# unpacked into WORK (never installed) and, with LINTIAN given, checked by
# lintian, which must report no error and no warning.
#   CPACK CONFIG WORK VERSION LIBRARIES WINDOWS BINDIR LIBDIR INCLUDEDIR
#   DOCDIR SOURCE_TREE OBJDUMP SYSTEM; Linux: DPKG_DEB READELF [LINTIAN];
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
else()
  set(ext tar.gz)
  list(APPEND muestras ${LIBDIR}/libzundra.so)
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
                   ${comunes})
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
comprueba_campos(${deb} "Package: libzundra-dev\n" "Section: libdevel\n" ${comunes}
                 ${depende_de_todas})
set(muestras ${muestras_desarrollo})
comprueba_lista(${deb} "usr/" "${lista}")
comprueba_documentos_debian(${deb} libzundra-dev)

set(deb libzundra${mayor}-dbg_${version_deb}_amd64.deb)
list(APPEND esperados ${deb})
lee_deb(${deb})
comprueba_campos(${deb} "Package: libzundra${mayor}-dbg\n" "Section: debug\n" ${comunes}
                 ${depende_de_todas})
set(muestras ${simbolos})
comprueba_lista(${deb} "usr/" "${lista}")
comprueba_documentos_debian(${deb} libzundra${mayor}-dbg)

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

if(LINTIAN)
  execute_process(COMMAND ${LINTIAN} --fail-on error,warning ${debs} WORKING_DIRECTORY ${WORK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR out MATCHES "(^|\n)[EW]: ")
    message(FATAL_ERROR "lintian (${rc}):\n${out}${err}")
  endif()
endif()
