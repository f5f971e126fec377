# Reads the PE import tables of zundra.dll with llvm-readobj and checks
# that the DLL is of the build's architecture, that its delay-import
# directory names exactly the twelve siblings, and that its ordinary
# imports are exactly KERNEL32.dll and msvcrt.dll (a sibling imported the
# ordinary way would be loaded with the DLL and make a missing sibling fail
# the load instead of the first call).  Both lists are written here, not
# taken from the build, so that a build that links a sibling the other
# way fails.
#   TOOL (llvm-readobj)  DLL
#   ARCH (llvm-readobj's "Arch": i386 or x86_64)
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${TOOL} --coff-imports ${DLL}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TOOL} --coff-imports ${DLL} failed (${rc}):\n${err}")
endif()
if(NOT out MATCHES "\nArch: ${ARCH}\n")
  string(REGEX MATCH "Arch: [^\n]*" arch "${out}")
  message(FATAL_ERROR "${DLL}: ${arch}, expected Arch: ${ARCH}")
endif()
# Each block opens with "Import {" or "DelayImport {" and names its DLL
# on the next line ("  Name: x.dll"); the functions inside are indented
# further.
string(REGEX MATCHALL "(Delay)?Import {\n  Name: [^\n]+" bloques "${out}")
set(ordinarios "")
set(diferidos "")
foreach(b IN LISTS bloques)
  string(REGEX REPLACE ".*Name: " "" nombre "${b}")
  string(TOLOWER "${nombre}" nombre)
  if(b MATCHES "^Delay")
    list(APPEND diferidos ${nombre})
  else()
    list(APPEND ordinarios ${nombre})
  endif()
endforeach()
set(diferidos_esperados ambix.dll anchox.dll fundix.dll fundix2.dll qbassert.dll quibdir.dll
    quibio.dll quibstr.dll quibtxt.dll tablix.dll verbix.dll wideox.dll)
set(ordinarios_esperados kernel32.dll msvcrt.dll)
list(SORT diferidos)
list(SORT ordinarios)
if(NOT diferidos STREQUAL diferidos_esperados)
  message(FATAL_ERROR "${DLL}: delay-imports [${diferidos}], expected [${diferidos_esperados}]")
endif()
if(NOT ordinarios STREQUAL ordinarios_esperados)
  message(FATAL_ERROR "${DLL}: ordinary imports [${ordinarios}], expected [${ordinarios_esperados}]")
endif()
message(STATUS "${DLL}: delay-imports ${diferidos}; ordinary imports ${ordinarios}")
