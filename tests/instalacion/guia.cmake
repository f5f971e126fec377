# The code blocks of the generator authors' guide (docs/guia.md), for the
# checks that keep it true, and the builds of its example.  The line before each fenced block is one of
#   <!-- compila -->           C that compiles alone (a whole translation unit)
#   <!-- extracto: FILE -->    an exact excerpt of FILE of examples/guia
#   <!-- generado: FILE -->    FILE exactly as the example's generator writes it
# A block without one of them is an error.

# guia_bloques(GUIA DIR VAR): writes the k-th block of GUIA (its lines,
# each ended) to DIR/bloque_<k>.txt and sets VAR to the list of
# "<k>|<kind>|<file>" (kind compila, extracto or generado; file empty for
# compila).  Block texts never pass through a CMake list: they hold ';'.
function(guia_bloques guia dir var)
  file(READ ${guia} resto)
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  set(lista "")
  set(k 0)
  set(linea_previa "")
  while(TRUE)
    string(FIND "${resto}" "\n```" pos)
    if(pos EQUAL -1)
      break()
    endif()
    # The line before the fence.
    string(SUBSTRING "${resto}" 0 ${pos} antes)
    string(FIND "${antes}" "\n" inicio REVERSE)
    math(EXPR inicio "${inicio} + 1")
    string(SUBSTRING "${antes}" ${inicio} -1 marca)
    math(EXPR pos "${pos} + 1")
    string(SUBSTRING "${resto}" ${pos} -1 resto)
    # Past the opening fence's line.
    string(FIND "${resto}" "\n" fin)
    string(SUBSTRING "${resto}" 0 ${fin} valla)
    math(EXPR fin "${fin} + 1")
    string(SUBSTRING "${resto}" ${fin} -1 resto)
    string(FIND "${resto}" "\n```" cierre)
    if(cierre EQUAL -1)
      message(FATAL_ERROR "${guia}: the block after \"${marca}\" is not closed")
    endif()
    string(SUBSTRING "${resto}" 0 ${cierre} bloque)
    math(EXPR cierre "${cierre} + 4")
    string(SUBSTRING "${resto}" ${cierre} -1 resto)
    if(marca MATCHES "^<!-- compila -->$")
      set(tipo compila)
      set(fichero "")
    elseif(marca MATCHES "^<!-- (extracto|generado): ([A-Za-z0-9_.]+) -->$")
      set(tipo ${CMAKE_MATCH_1})
      set(fichero ${CMAKE_MATCH_2})
    else()
      message(FATAL_ERROR "${guia}: the block ${valla} after \"${marca}\" has no marker "
                          "(compila, extracto: FILE or generado: FILE) on the line before it")
    endif()
    math(EXPR k "${k} + 1")
    file(WRITE ${dir}/bloque_${k}.txt "${bloque}\n")
    list(APPEND lista "${k}|${tipo}|${fichero}")
  endwhile()
  if(k EQUAL 0)
    message(FATAL_ERROR "${guia}: no code block")
  endif()
  set(${var} "${lista}" PARENT_SCOPE)
endfunction()

# guia_compara_generados(GUIA DIR GENERADOS...): every "generado" block of
# GUIA is the file of that name in the first folder of GENERADOS that holds
# one, byte for byte.
function(guia_compara_generados guia dir)
  guia_bloques(${guia} ${dir} bloques)
  set(n 0)
  foreach(b IN LISTS bloques)
    string(REPLACE "|" ";" partes "${b}")
    list(GET partes 0 k)
    list(GET partes 1 tipo)
    if(tipo STREQUAL "generado")
      list(GET partes 2 fichero)
      file(READ ${dir}/bloque_${k}.txt mostrado)
      set(escrito "")
      foreach(generados IN LISTS ARGN)
        if(EXISTS ${generados}/${fichero})
          file(READ ${generados}/${fichero} escrito)
          break()
        endif()
      endforeach()
      if(NOT mostrado STREQUAL escrito)
        message(FATAL_ERROR "${guia} shows another ${fichero} than the generator writes:\n"
                            "${escrito}")
      endif()
      math(EXPR n "${n} + 1")
    endif()
  endforeach()
  if(n EQUAL 0)
    message(FATAL_ERROR "${guia} shows no generated file")
  endif()
endfunction()

# guia_construye(DIR RUNS REGEX): builds the guide's example configured in
# DIR in parallel (8 jobs) and counts the generator's runs in the build's
# output (each run prints one "written" or "up to date" line): they must
# be RUNS, and the output must match REGEX unless it is empty.  The
# build's output is left in `salida`.
function(guia_construye dir corridas patron)
  ejecuta("building the guide's example" ${CMAKE_COMMAND} --build ${dir} --parallel 8)
  string(REPLACE "\r" "" salida "${salida}")
  string(REGEX MATCHALL "genesquinas: [^\n]*(written|up to date) \\(run [0-9]+\\)" vistas
         "${salida}")
  list(LENGTH vistas n)
  if(NOT n EQUAL corridas OR (NOT patron STREQUAL "" AND NOT salida MATCHES "${patron}"))
    message(FATAL_ERROR "the guide's build ran the generator ${n} time(s), not ${corridas}:\n"
                        "${salida}")
  endif()
  set(salida "${salida}" PARENT_SCOPE)
endfunction()

# guia_fechas(VAR FILES...): VAR gets the modification time of each file,
# to the microsecond, so that a build that moves one is seen.
function(guia_fechas var)
  set(fechas "")
  foreach(f IN LISTS ARGN)
    file(TIMESTAMP ${f} t "%s.%f" UTC)
    list(APPEND fechas "${f} ${t}")
  endforeach()
  set(${var} "${fechas}" PARENT_SCOPE)
endfunction()

# guia_nada_compilado(TARGET): the build's output in `salida` compiled no
# C file of TARGET, or none at all when TARGET is empty.
function(guia_nada_compilado objetivo)
  set(patron "Building C object")
  if(NOT objetivo STREQUAL "")
    set(patron "Building C object [^\n]*${objetivo}\\.dir/")
  endif()
  if(salida MATCHES "${patron}")
    message(FATAL_ERROR "the guide's build compiled again what it had compiled:\n${salida}")
  endif()
endfunction()

# guia_dos_construcciones(FUENTE DIR): the guide's example of FUENTE,
# configured in DIR, built in parallel: the generator runs once and the
# program runs; built again with nothing changed: the generator does not
# run, nothing is compiled, and no date of the module or of the
# hand-written part moves.  (RUN, exe_suf: as for the program.)
function(guia_dos_construcciones fuente dir)
  set(modulo ${dir}/esquinas.h ${dir}/esquinas.c ${fuente}/esquinas_propio.c)
  guia_construye(${dir} 1 "esquinas.h and esquinas.c written \\(run 1\\)")
  ejecuta_consumidor("the guide's example, CMake" ${dir}/usa_esquinas${exe_suf} COPIADAS)
  guia_fechas(fechas ${modulo})
  guia_construye(${dir} 0 "")
  guia_nada_compilado("")
  guia_fechas(fechas_despues ${modulo})
  if(NOT fechas_despues STREQUAL fechas)
    message(FATAL_ERROR "a build with nothing changed moved dates of ${modulo}:\n"
                        "${fechas}\n${fechas_despues}")
  endif()
endfunction()

# guia_ediciones(FUENTE DIR): edits of the generator of FUENTE, whose
# state in DIR says run 1.  The first build may compile what runs by hand
# rewrote, and runs nothing.  An edit that changes nothing the generator
# writes: the next build rebuilds the generator and runs it once, which
# writes nothing and so compiles nothing of the program; the build after
# that does nothing at all.  An edit that changes what it writes: one run
# again, which rewrites the module's source and compiles it; then nothing.
function(guia_ediciones fuente dir)
  guia_construye(${dir} 0 "")
  file(READ ${fuente}/genesquinas.c fuente_generador)
  file(WRITE ${fuente}/genesquinas.c "${fuente_generador}/* An edit of no effect. */\n")
  guia_construye(${dir} 1 "esquinas.h and esquinas.c up to date \\(run 1\\)")
  guia_nada_compilado(usa_esquinas)
  guia_construye(${dir} 0 "")
  guia_nada_compilado("")
  string(REPLACE "from its table; do not edit." "from its table; do not edit it."
         fuente_generador "${fuente_generador}")
  file(WRITE ${fuente}/genesquinas.c "${fuente_generador}")
  guia_construye(${dir} 1 "esquinas.h and esquinas.c written \\(run 2\\)")
  if(NOT salida MATCHES "Building C object [^\n]*usa_esquinas.dir/[^\n]*esquinas\\.c\\.o")
    message(FATAL_ERROR "the rewritten esquinas.c was not compiled again:\n${salida}")
  endif()
  file(READ ${dir}/esquinas.c escrito)
  if(NOT escrito MATCHES "do not edit it\\.")
    message(FATAL_ERROR "the edited generator's output is not in esquinas.c:\n${escrito}")
  endif()
  ejecuta_consumidor("the guide's example after an edit" ${dir}/usa_esquinas${exe_suf} COPIADAS)
  guia_construye(${dir} 0 "")
  guia_nada_compilado("")
endfunction()
