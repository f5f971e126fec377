# Reads the PE import tables of a DLL with llvm-readobj and checks that
# the DLL is of the build's architecture, that its delay-import directory
# names exactly the DLLs of DELAYED, and that none of them is an ordinary
# import (which would be loaded with the DLL and make a missing sibling
# fail the load instead of the first call).
#   TOOL (llvm-readobj)  DLL  DELAYED (names without .dll)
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
set(esperados "")
foreach(d IN LISTS DELAYED)
  list(APPEND esperados ${d}.dll)
endforeach()
list(SORT esperados)
list(SORT diferidos)
if(NOT diferidos STREQUAL esperados)
  message(FATAL_ERROR "${DLL}: delay-imports [${diferidos}], expected [${esperados}]")
endif()
foreach(o IN LISTS ordinarios)
  if(o IN_LIST esperados)
    message(FATAL_ERROR "${DLL}: ${o} is an ordinary import, not a delayed one")
  endif()
endforeach()
message(STATUS "${DLL}: delay-imports ${diferidos}; ordinary imports ${ordinarios}")
