# Helpers shared by the install and package checks (cmake -P scripts).

# Runs a command; fails with its output unless it exits 0.  Its standard
# output is left in `salida`.
function(ejecuta what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}${err}")
  endif()
  set(salida "${out}" PARENT_SCOPE)
endfunction()

# The documents every install and package holds under DOCDIR: the README,
# LICENSE, CHANGELOG, every page of SOURCE_TREE/docs and the examples.
function(documentos_instalados var)
  set(docs ${DOCDIR}/README.md ${DOCDIR}/LICENSE ${DOCDIR}/CHANGELOG.md
      ${DOCDIR}/examples/inicio.c ${DOCDIR}/examples/genmuestra.c ${DOCDIR}/examples/muestra.txt
      ${DOCDIR}/examples/usa_muestra.c)
  foreach(f IN ITEMS esquinas.txt genesquinas.c usa_esquinas.c esquinas_propio.c CMakeLists.txt
                    Makefile)
    list(APPEND docs ${DOCDIR}/examples/guia/${f})
  endforeach()
  file(GLOB paginas RELATIVE ${SOURCE_TREE}/docs ${SOURCE_TREE}/docs/*.md)
  foreach(pagina IN LISTS paginas)
    list(APPEND docs ${DOCDIR}/docs/${pagina})
  endforeach()
  set(${var} ${docs} PARENT_SCOPE)
endfunction()
