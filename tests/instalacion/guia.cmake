# The code blocks of the generator authors' guide (docs/guia.md), for the
# checks that keep it true.  The line before each fenced block is one of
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

# guia_compara_generados(GUIA DIR GENERADOS): every "generado" block of
# GUIA is the file of that name in GENERADOS, byte for byte.
function(guia_compara_generados guia dir generados)
  guia_bloques(${guia} ${dir} bloques)
  set(n 0)
  foreach(b IN LISTS bloques)
    string(REPLACE "|" ";" partes "${b}")
    list(GET partes 0 k)
    list(GET partes 1 tipo)
    if(tipo STREQUAL "generado")
      list(GET partes 2 fichero)
      file(READ ${dir}/bloque_${k}.txt mostrado)
      file(READ ${generados}/${fichero} escrito)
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
