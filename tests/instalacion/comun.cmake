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

# The documents every install and package holds under DOCDIR: LICENSE,
# CHANGELOG, every page of SOURCE_TREE/docs (uso.md the users' front page)
# but the maintainers' mantenimiento.md, and the examples.
function(documentos_instalados var)
  set(docs ${DOCDIR}/LICENSE ${DOCDIR}/CHANGELOG.md
      ${DOCDIR}/examples/inicio.c ${DOCDIR}/examples/genmuestra.c ${DOCDIR}/examples/muestra.txt
      ${DOCDIR}/examples/usa_muestra.c)
  foreach(f IN ITEMS esquinas.txt genesquinas.c usa_esquinas.c esquinas_propio.c CMakeLists.txt
                    Makefile)
    list(APPEND docs ${DOCDIR}/examples/guia/${f})
  endforeach()
  file(GLOB paginas RELATIVE ${SOURCE_TREE}/docs ${SOURCE_TREE}/docs/*.md)
  list(REMOVE_ITEM paginas mantenimiento.md)
  foreach(pagina IN LISTS paginas)
    list(APPEND docs ${DOCDIR}/docs/${pagina})
  endforeach()
  set(${var} ${docs} PARENT_SCOPE)
endfunction()

# The symbol files of the installed libraries under PREFIX, in `simbolos`,
# after checking that no library there has debug information and that
# each names its symbol file.  Linux: the installed lib<name>.so.<version>
# holds a .gnu_debuglink section and a build id <xx><rest>, and
# lib/debug/.build-id/<xx>/<rest>.debug holds the debug information.
# Windows: the installed DLL's debug directory names <name>.pdb, by its
# file name alone (no build path), and it is in bin beside the DLL.
function(comprueba_simbolos que)
  set(lista "")
  foreach(lib IN LISTS LIBRARIES)
    if(WINDOWS)
      set(binario ${PREFIX}/${BINDIR}/${lib}.dll)
    else()
      set(binario ${PREFIX}/${LIBDIR}/lib${lib}.so.${VERSION})
    endif()
    ejecuta("${OBJDUMP} -h" ${OBJDUMP} -h ${binario})
    if(salida MATCHES "[ \t](\\.debug_[a-z_]+)")
      message(FATAL_ERROR "${que}: ${binario} has debug information (${CMAKE_MATCH_1})")
    endif()
    if(WINDOWS)
      ejecuta("the debug directory of ${lib}.dll" ${READOBJ} --coff-debug-directory ${binario})
      if(NOT salida MATCHES "PDBFileName: ${lib}\\.pdb\n")
        message(FATAL_ERROR "${que}: ${lib}.dll names no ${lib}.pdb:\n${salida}")
      endif()
      set(simbolo ${BINDIR}/${lib}.pdb)
      set(seccion "")
    else()
      if(NOT salida MATCHES "[ \t]\\.gnu_debuglink[ \t]")
        message(FATAL_ERROR "${que}: ${binario} has no .gnu_debuglink")
      endif()
      ejecuta("readelf -n" ${READELF} -n ${binario})
      if(NOT salida MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
        message(FATAL_ERROR "${que}: ${binario} has no build id")
      endif()
      set(simbolo lib/debug/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug)
      set(seccion .debug_info)
    endif()
    if(NOT EXISTS ${PREFIX}/${simbolo})
      message(FATAL_ERROR "${que}: no symbol file ${simbolo} for ${lib}")
    endif()
    if(seccion)
      ejecuta("${OBJDUMP} -h" ${OBJDUMP} -h ${PREFIX}/${simbolo})
      if(NOT salida MATCHES "[ \t]\\${seccion}[ \t]")
        message(FATAL_ERROR "${que}: ${simbolo} (${lib}) holds no ${seccion}")
      endif()
    endif()
    list(APPEND lista ${simbolo})
  endforeach()
  set(simbolos ${lista} PARENT_SCOPE)
endfunction()
