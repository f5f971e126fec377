# The first example of the users' front page: PAGE (docs/uso.md) shows
# EXAMPLE whole (indented by four blanks); GENERATOR (EXAMPLE built) run in
# WORK writes saludo.c, which the page shows too;
# CC compiles it under strict C99 flags, and the program run prints the
# text of the literal.  RUN: the emulator, for the Windows build.
#   PAGE EXAMPLE GENERATOR WORK CC [RUN]
cmake_minimum_required(VERSION 3.25)

file(READ ${EXAMPLE} ejemplo)
file(READ ${PAGE} pagina)
string(REGEX REPLACE "\n([^\n])" "\n    \\1" sangrado "\n${ejemplo}")
string(FIND "${pagina}" "${sangrado}" donde)
if(donde EQUAL -1)
  message(FATAL_ERROR "${PAGE} does not show ${EXAMPLE} as it stands (indented by four blanks)")
endif()

function(ejecuta que)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${que} failed (${rc}):\n${out}${err}")
  endif()
  set(salida "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
ejecuta("the example generator" ${RUN} ${GENERATOR})
set(exe ${WORK}/saludo)
if(RUN)
  set(exe ${exe}.exe)
endif()
# The page shows what it writes, too.
file(READ ${WORK}/saludo.c escrito)
string(REGEX REPLACE "\n([^\n])" "\n    \\1" sangrado "\n${escrito}")
string(FIND "${pagina}" "${sangrado}" donde)
if(donde EQUAL -1)
  message(FATAL_ERROR "${PAGE} does not show the saludo.c the example writes:\n${escrito}")
endif()
ejecuta("compiling saludo.c" ${CC} -std=c99 -Wall -Wextra -pedantic -Werror saludo.c -o ${exe})
ejecuta("saludo" ${RUN} ${exe})
string(REPLACE "\r" "" salida "${salida}")
if(NOT salida STREQUAL "hola\nmundo\n")
  message(FATAL_ERROR "saludo printed [${salida}]; saludo.c is:\n${escrito}")
endif()
