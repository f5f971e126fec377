# Makes the binary package with CPack (CONFIG: the build's CPackConfig.cmake)
# in WORK and checks that the one archive it gives, zundra-VERSION-<system>
# (.tar.gz on Linux, .zip on Windows), holds the installed tree under a
# folder of its own name.
#   CPACK CONFIG WORK VERSION WINDOWS LIBDIR INCLUDEDIR
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CPACK} --config ${CONFIG} -B ${WORK}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cpack failed (${rc}):\n${out}${err}")
endif()
if(WINDOWS)
  set(ext zip)
  set(muestras bin/zundra.dll ${LIBDIR}/libzundra.dll.a ${LIBDIR}/zundra.def)
else()
  set(ext tar.gz)
  set(muestras ${LIBDIR}/libzundra.so ${LIBDIR}/libzundra.so.${VERSION})
endif()
file(GLOB archivos RELATIVE ${WORK} ${WORK}/*.${ext})
list(LENGTH archivos n)
if(NOT n EQUAL 1 OR NOT archivos MATCHES "^zundra-${VERSION}-[A-Za-z0-9_-]+\\.${ext}$")
  message(FATAL_ERROR "cpack made [${archivos}], not one zundra-${VERSION}-<system>.${ext}")
endif()
string(REGEX REPLACE "\\.${ext}$" "" raiz "${archivos}")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${WORK}/${archivos}
                RESULT_VARIABLE rc OUTPUT_VARIABLE lista)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${archivos} cannot be listed")
endif()
string(REPLACE "\n" ";" lista "${lista}")
list(APPEND muestras ${INCLUDEDIR}/zundra/zundra.h ${INCLUDEDIR}/zundra/qbtipos.h
     ${LIBDIR}/cmake/zundra/zundraConfig.cmake ${LIBDIR}/pkgconfig/zundra.pc)
foreach(f IN LISTS muestras)
  if(NOT "${raiz}/${f}" IN_LIST lista)
    message(FATAL_ERROR "${archivos} lacks ${raiz}/${f}")
  endif()
endforeach()
