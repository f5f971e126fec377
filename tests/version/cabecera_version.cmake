# The version header for a version whose three numbers all differ
# (3.7.11), made by the build's own helper: each macro holds its own
# number and ZUNDRA_VERSION the three, as a C compiler sees them.
#   cmake -DSOURCE=<tree> -DWORK=<folder> -DCC=<C compiler> -P cabecera_version.cmake
include(${SOURCE}/cmake/zundra_version.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
zundra_version_header(3.7.11 ${WORK}/zundra_version.h)
execute_process(COMMAND ${CC} -std=c99 -Wall -Werror -c -I${WORK}
                  ${SOURCE}/tests/version/usa_version.c -o ${WORK}/usa_version.o
                RESULT_VARIABLE estado OUTPUT_VARIABLE salida ERROR_VARIABLE salida)
if(NOT estado EQUAL 0)
  message(FATAL_ERROR "the header made for 3.7.11 does not hold 3, 7 and 11:\n${salida}")
endif()
file(STRINGS ${WORK}/zundra_version.h texto REGEX "^#define ZUNDRA_VERSION ")
if(NOT texto STREQUAL "#define ZUNDRA_VERSION \"3.7.11\"")
  message(FATAL_ERROR "ZUNDRA_VERSION for 3.7.11: ${texto}")
endif()
