# Runs the cruce program of three builds against each other (cruce.cpp
# tells its modes): each writes the record's files into WORK/<build>;
# those files must be the same bytes in every build; every build reads
# every build's files; and every pair of builds exchanges the record over
# a loopback socket, each build once as server and once as client.
#   WORK NATIVO WIN32_EXE WIN64_EXE RUN (wine, for both Windows programs)
# A program not built is a skip ("cruce: skipped"), unless the environment
# sets ZUNDRA_CRUCE_OBLIGATORIO (scripts/test.sh, which builds all three):
# then it is a failure.
cmake_minimum_required(VERSION 3.25)

set(builds nativo win32 win64)
set(exe_nativo ${NATIVO})
set(run_nativo "")
set(exe_win32 ${WIN32_EXE})
set(run_win32 ${RUN})
set(exe_win64 ${WIN64_EXE})
set(run_win64 ${RUN})
foreach(b IN LISTS builds)
  if(NOT exe_${b} OR NOT EXISTS "${exe_${b}}")
    set(que "the ${b} build's cruce program (${exe_${b}}) is not built")
    if(DEFINED ENV{ZUNDRA_CRUCE_OBLIGATORIO})
      message(FATAL_ERROR "${que}")
    endif()
    message("cruce: skipped: ${que}")
    return()
  endif()
endforeach()

# Runs the cruce of build B with ARGN in WORK; fails with its output.
function(cruce b)
  execute_process(COMMAND ${run_${b}} ${exe_${b}} ${ARGN} WORKING_DIRECTORY ${WORK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
  if(NOT rc EQUAL 0)
    list(JOIN ARGN " " orden)
    message(FATAL_ERROR "the ${b} build's cruce ${orden} failed (${rc}):\n${out}${err}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
foreach(b IN LISTS builds)
  file(MAKE_DIRECTORY ${WORK}/${b})
  cruce(${b} escribe ${b})
endforeach()

foreach(f registro.bin registro.txt registro.fm)
  foreach(b win32 win64)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/nativo/${f} ${WORK}/${b}/${f}
                    RESULT_VARIABLE distinto)
    if(distinto)
      message(FATAL_ERROR "${f}: the ${b} build wrote other bytes than the nativo build")
    endif()
  endforeach()
endforeach()

foreach(lector IN LISTS builds)
  foreach(escritor IN LISTS builds)
    cruce(${lector} lee ${escritor})
  endforeach()
endforeach()

# The server prints its port, which reaches the client's standard input
# through the pipe between the two.
foreach(servidor IN LISTS builds)
  foreach(cliente IN LISTS builds)
    if(servidor STREQUAL cliente)
      continue()
    endif()
    execute_process(COMMAND ${run_${servidor}} ${exe_${servidor}} servidor
                    COMMAND ${run_${cliente}} ${exe_${cliente}} cliente
                    WORKING_DIRECTORY ${WORK} RESULTS_VARIABLE rcs ERROR_VARIABLE err TIMEOUT 120)
    if(NOT rcs STREQUAL "0;0")
      message(FATAL_ERROR "socket, ${servidor} server and ${cliente} client: exit [${rcs}]\n${err}")
    endif()
  endforeach()
endforeach()
message(STATUS "cruce: ${builds} read each other's records and talked over sockets")
