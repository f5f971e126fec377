# The installed package from a program of Microsoft's ABI: installs the
# build BUILD into PREFIX with cmake --install --strip (the libraries as
# released), builds consumidor_msvc.c with clang for TARGET
# (i686-pc-windows-msvc or x86_64-pc-windows-msvc) against the installed
# headers, links it with lld-link against the installed .lib import
# libraries and a kernel32.lib made from kernel32.def (no C runtime;
# undecorated for 64-bit Windows), and runs it through RUN from a folder that
# holds only the program and the installed DLLs.  The program's exit
# status names the first check that failed (see consumidor_msvc.c).
#   BUILD PREFIX WORK SOURCE VERSION BINDIR LIBDIR INCLUDEDIR LIBRARIES
#   CLANG LLD_LINK DLLTOOL RUN TARGET MACHINE (llvm-dlltool's -m: i386 or
#   i386:x86-64)
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../comun.cmake)

file(REMOVE_RECURSE ${PREFIX} ${WORK})
file(MAKE_DIRECTORY ${WORK}/carpeta)
ejecuta("cmake --install --strip" ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} --strip)

# 64-bit Windows has one calling convention and undecorated names: the
# decorations of kernel32.def are dropped there.
set(def ${SOURCE}/kernel32.def)
if(MACHINE STREQUAL "i386:x86-64")
  file(READ ${def} texto)
  string(REGEX REPLACE "@[0-9]+" "" texto "${texto}")
  set(def ${WORK}/kernel32.def)
  file(WRITE ${def} "${texto}")
endif()
ejecuta("llvm-dlltool (kernel32.lib)" ${DLLTOOL} -m ${MACHINE} -k -d ${def}
        -l ${WORK}/kernel32.lib)

string(REPLACE "." ";" partes "${VERSION}")
list(GET partes 0 v_mayor)
list(GET partes 1 v_menor)
list(GET partes 2 v_parche)
ejecuta("compiling for the Microsoft ABI" ${CLANG} --target=${TARGET} -ffreestanding
        -fno-stack-protector -O2 -std=c99 -Wall -Wextra -pedantic -Werror
        -I${PREFIX}/${INCLUDEDIR}/zundra "-DVERSION_ESPERADA=\"${VERSION}\""
        -DMAYOR_ESPERADO=${v_mayor} -DMENOR_ESPERADO=${v_menor} -DPARCHE_ESPERADO=${v_parche}
        -c ${SOURCE}/consumidor_msvc.c -o ${WORK}/consumidor_msvc.obj)

# The program calls zundra and five of its siblings directly.
set(libs "")
foreach(lib zundra quibstr quibtxt quibio fundix)
  list(APPEND libs ${PREFIX}/${LIBDIR}/${lib}.lib)
endforeach()
ejecuta("lld-link" ${LLD_LINK} /nologo /nodefaultlib /entry:inicio /subsystem:console
        /out:${WORK}/carpeta/consumidor_msvc.exe ${WORK}/consumidor_msvc.obj ${libs}
        ${WORK}/kernel32.lib)

set(dlls "")
foreach(lib IN LISTS LIBRARIES)
  list(APPEND dlls ${PREFIX}/${BINDIR}/${lib}.dll)
endforeach()
file(COPY ${dlls} DESTINATION ${WORK}/carpeta)
execute_process(COMMAND ${RUN} consumidor_msvc.exe WORKING_DIRECTORY ${WORK}/carpeta
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "consumidor_msvc.exe failed with ${rc} (consumidor_msvc.c tells "
                      "each number):\n${out}${err}")
endif()
