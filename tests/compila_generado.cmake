# Compiles each C program that a test was to leave in DIR with CC (strict
# C99, warnings are errors but for over-long literals) and runs it, through
# RUN when given.  PROGRAMS names them (file names without ".c"): the check
# fails when one is missing, so a generator that stopped writing its
# program is caught, and when DIR holds a C file not named, so the list
# stays the whole truth.  Each program checks its own content and exits 0
# when right.
if(NOT PROGRAMS)
  message(FATAL_ERROR "no programs named for ${DIR}")
endif()
file(GLOB found RELATIVE ${DIR} ${DIR}/*.c)
set(missing "")
foreach(stem IN LISTS PROGRAMS)
  list(FIND found ${stem}.c at)
  if(at EQUAL -1)
    list(APPEND missing ${stem}.c)
  else()
    list(REMOVE_AT found ${at})
  endif()
endforeach()
if(missing)
  list(JOIN missing ", " text)
  message(FATAL_ERROR "expected generated C missing from ${DIR}: ${text}")
endif()
if(found)
  list(JOIN found ", " text)
  message(FATAL_ERROR "C files in ${DIR} that no test names: ${text}")
endif()

# LINK arrives as a CMake list when several libraries are named.
string(REPLACE ";" " " LINK "${LINK}")
separate_arguments(link UNIX_COMMAND "${LINK}")
foreach(stem IN LISTS PROGRAMS)
  set(src ${DIR}/${stem}.c)
  set(exe ${OUT}/gen_${stem})
  if(RUN)
    set(exe ${exe}.exe)
  endif()
  execute_process(
    COMMAND ${CC} -std=c99 -Wall -Wextra -pedantic -Werror -Wno-overlength-strings
            -I${INCLUDE} -I${DIR} -o ${exe} ${src} -L${LIBDIR} ${link} -static-libgcc
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${src} does not compile:\n${out}${err}")
  endif()
  if(RUN)
    execute_process(COMMAND ${RUN} ${exe} WORKING_DIRECTORY ${OUT}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  else()
    execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${LIBDIR} ${exe}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  endif()
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${exe} failed (${rc}):\n${out}${err}")
  endif()
  message(STATUS "${stem}: compiled and checked")
endforeach()
