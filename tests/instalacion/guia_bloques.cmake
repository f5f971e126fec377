# Every code block of the generator authors' guide holds: each "compila"
# block is compiled alone by CC as C99 under -Wall -Wextra -pedantic
# -Werror with the tree's public headers, each "extracto" block is found
# word for word in its file of EXAMPLES, and each "generado" block names a
# file the example's generator writes (the install check compares them).
#   GUIA EXAMPLES WORK CC INCLUDES (the folders of the public headers)
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/comun.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/guia.cmake)

guia_bloques(${GUIA} ${WORK} bloques)
set(flags -std=c99 -Wall -Wextra -pedantic -Werror)
foreach(dir IN LISTS INCLUDES)
  list(APPEND flags -I${dir})
endforeach()
set(compilados 0)
foreach(b IN LISTS bloques)
  string(REPLACE "|" ";" partes "${b}")
  list(GET partes 0 k)
  list(GET partes 1 tipo)
  list(GET partes 2 fichero)
  if(tipo STREQUAL "compila")
    file(RENAME ${WORK}/bloque_${k}.txt ${WORK}/bloque_${k}.c)
    ejecuta("compiling block ${k} of ${GUIA}" ${CC} ${flags} -c ${WORK}/bloque_${k}.c
            -o ${WORK}/bloque_${k}.o)
    math(EXPR compilados "${compilados} + 1")
  elseif(tipo STREQUAL "extracto")
    if(NOT EXISTS ${EXAMPLES}/${fichero})
      message(FATAL_ERROR "block ${k} of ${GUIA}: no ${fichero} in ${EXAMPLES}")
    endif()
    file(READ ${WORK}/bloque_${k}.txt bloque)
    file(READ ${EXAMPLES}/${fichero} ejemplo)
    string(FIND "${ejemplo}" "${bloque}" donde)
    if(donde EQUAL -1)
      message(FATAL_ERROR "block ${k} of ${GUIA} is not an excerpt of ${fichero} as it stands:\n"
                          "${bloque}")
    endif()
  elseif(NOT fichero MATCHES "^esquinas(\\.h|\\.c|_propio\\.c)$")
    message(FATAL_ERROR "block ${k} of ${GUIA} shows ${fichero}, which the generator does not write")
  endif()
endforeach()
message(STATUS "${GUIA}: ${compilados} blocks compiled, every other block checked")
