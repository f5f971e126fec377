# Makes the binary packages with CPack (CONFIG: the build's CPackConfig.cmake)
# in WORK and checks them.  The one archive, zundra-VERSION-SYSTEM
# (.tar.gz on Linux, .zip on Windows; SYSTEM linux-<processor>, win32 or
# win64), holds the installed tree under a
# folder of its own name: libraries, headers, pkg-config and CMake files,
# and the documents (README.md, LICENSE, CHANGELOG.md, the pages of docs/
# and the examples).  Its libraries are stripped: no debug section.  On
# Linux the Debian package zundra_VERSION_<arch>.deb holds the same tree
# under /usr, with its control fields; it is read with dpkg-deb and
# unpacked into WORK, never installed.
#   CPACK CONFIG WORK VERSION LIBRARIES WINDOWS BINDIR LIBDIR INCLUDEDIR
#   DOCDIR SOURCE_TREE OBJDUMP SYSTEM; Linux: DPKG_DEB; Windows:
#   TOOLCHAIN_NAME (the toolchain file installed with the package)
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

# ---- the archive ------------------------------------------------------------
if(WINDOWS)
  set(ext zip)
  list(APPEND muestras ${LIBDIR}/libzundra.dll.a ${LIBDIR}/zundra.lib ${LIBDIR}/zundra.def
       ${LIBDIR}/cmake/zundra/${TOOLCHAIN_NAME} ${LIBDIR}/cmake/zundra/mingw-comun.cmake)
else()
  set(ext tar.gz)
  list(APPEND muestras ${LIBDIR}/libzundra.so)
endif()
file(GLOB archivos RELATIVE ${WORK} ${WORK}/*.${ext})
list(LENGTH archivos n)
if(NOT n EQUAL 1 OR NOT archivos STREQUAL "zundra-${VERSION}-${SYSTEM}.${ext}")
  message(FATAL_ERROR "cpack made [${archivos}], not one zundra-${VERSION}-${SYSTEM}.${ext}")
endif()
string(REGEX REPLACE "\\.${ext}$" "" raiz "${archivos}")
ejecuta("listing ${archivos}" ${CMAKE_COMMAND} -E tar tf ${WORK}/${archivos})
string(REPLACE "\n" ";" lista "${salida}")
comprueba_lista(${archivos} "${raiz}/" "${lista}")
file(MAKE_DIRECTORY ${WORK}/archivo)
ejecuta("unpacking ${archivos}" ${CMAKE_COMMAND} -E chdir ${WORK}/archivo
        ${CMAKE_COMMAND} -E tar xf ${WORK}/${archivos})
comprueba_sin_depuracion(${archivos} ${WORK}/archivo/${raiz})

if(WINDOWS)
  return()
endif()

# ---- the Debian package -----------------------------------------------------
file(GLOB debs RELATIVE ${WORK} ${WORK}/*.deb)
list(LENGTH debs n)
if(NOT n EQUAL 1 OR NOT debs MATCHES "^zundra_${VERSION}_[a-z0-9]+\\.deb$")
  message(FATAL_ERROR "cpack made [${debs}], not one zundra_${VERSION}_<arch>.deb")
endif()
ejecuta("dpkg-deb --info" ${DPKG_DEB} --info ${WORK}/${debs})
foreach(campo "Package: zundra" "Version: ${VERSION}" "Maintainer: zundra developers"
              "Section: [a-z]+" "Description: [^\n]+\n [^\n]+"
              "Depends: [^\n]*libc6 [^\n]*libstdc\\+\\+6 ")
  if(NOT salida MATCHES "\n ${campo}")
    message(FATAL_ERROR "${debs}: no control field matching \"${campo}\":\n${salida}")
  endif()
endforeach()
ejecuta("dpkg-deb --contents" ${DPKG_DEB} --contents ${WORK}/${debs})
# One file a line, "./usr/..." last after the mode, owner, size, date.
string(REGEX REPLACE "[^\n]* \\./usr/" "usr/" salida "${salida}")
string(REGEX REPLACE " -> [^\n]*" "" salida "${salida}")
string(REPLACE "\n" ";" lista "${salida}")
comprueba_lista(${debs} "usr/" "${lista}")
ejecuta("dpkg-deb -x" ${DPKG_DEB} -x ${WORK}/${debs} ${WORK}/deb)
comprueba_sin_depuracion(${debs} ${WORK}/deb/usr)
