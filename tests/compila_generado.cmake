# Compiles each C file in DIR with CC (strict C99, warnings are errors but
# for over-long literals) and runs the program, through RUN when given.
# Each generated program checks its own content and exits 0 when right.
file(GLOB sources ${DIR}/*.c)
if(NOT sources)
  message(FATAL_ERROR "no generated C files in ${DIR}")
endif()
# LINK arrives as a CMake list when several libraries are named.
string(REPLACE ";" " " LINK "${LINK}")
separate_arguments(link UNIX_COMMAND "${LINK}")
foreach(src IN LISTS sources)
  get_filename_component(stem ${src} NAME_WE)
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
