# Compiles each public header alone (uso_cabecera.c) with one compiler in
# one language mode, warnings as errors, and lists every header that fails
# with the compiler's words.  Where the mode has no 16-bit string literal
# it also checks that a use of QB_W is refused with its readable message.
#
#   COMPILADOR  compiler name or path (C or C++, as MODO asks)
#   MODO        the -std= value (c89, c++17, ...)
#   OPCIONES    further options (target, freestanding)
#   ESPERA_W    1 when the mode has QB_W, else 0
#   CABECERAS   the headers (paths); INCLUDES: the include directories
#   FUENTE      uso_cabecera.c; TRABAJO: folder for the objects
#
# A compiler that is not installed skips the test (CTest reads the
# "cabeceras: skipped" line), saying which one is missing.
find_program(cc NAMES ${COMPILADOR} NO_CACHE)
if(NOT cc)
  message("cabeceras: skipped: ${COMPILADOR} is not installed")
  return()
endif()

if(MODO MATCHES "\\+\\+")
  set(lenguaje c++)
  set(avisos "")
else()
  set(lenguaje c)
  set(avisos -Wstrict-prototypes)
endif()
list(APPEND avisos -Wall -Wextra -pedantic-errors -Werror -Wundef)
set(incs "")
foreach(dir IN LISTS INCLUDES)
  list(APPEND incs -I${dir})
endforeach()
file(MAKE_DIRECTORY ${TRABAJO})

# compila(resultado salida cabecera [definiciones...])
function(compila rc_var out_var cabecera)
  get_filename_component(nombre ${cabecera} NAME)
  get_filename_component(base ${cabecera} NAME_WE)
  set(cmd ${cc} -std=${MODO} ${avisos} ${OPCIONES} ${incs} "-DCABECERA=\"${nombre}\""
          -DCAB_USO=cab_usa_${base} -DCAB_ESPERA_W=${ESPERA_W} ${ARGN}
          -x ${lenguaje} -c ${FUENTE} -o ${TRABAJO}/${base}.o)
  execute_process(COMMAND ${cmd} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  list(JOIN cmd " " linea)
  set(${rc_var} ${rc} PARENT_SCOPE)
  set(${out_var} "  ${linea}\n${out}" PARENT_SCOPE)
endfunction()

set(fallos "")
set(informe "")
list(LENGTH CABECERAS total)
foreach(cabecera IN LISTS CABECERAS)
  get_filename_component(nombre ${cabecera} NAME)
  compila(rc out ${cabecera})
  if(NOT rc EQUAL 0)
    list(APPEND fallos ${nombre})
    string(APPEND informe "\n---- ${nombre} does not compile alone:\n${out}")
  endif()
endforeach()

list(JOIN OPCIONES " " descripcion)
string(STRIP "${COMPILADOR} ${descripcion} -std=${MODO}" descripcion)
if(NOT ESPERA_W)
  foreach(cabecera IN LISTS CABECERAS)
    if(cabecera MATCHES "/qbtipos\\.h$")
      compila(rc out ${cabecera} -DCAB_PRUEBA_W_AUSENTE)
      if(rc EQUAL 0 OR NOT out MATCHES "QB_W_necesita_C11_o_Cxx11")
        list(APPEND fallos "QB_W(without a 16-bit literal)")
        string(APPEND informe "\n---- a use of QB_W must fail, naming QB_W_necesita_C11_o_Cxx11:\n"
                              "${out}")
      endif()
    endif()
  endforeach()
endif()

if(fallos)
  list(JOIN fallos ", " lista)
  message("${informe}")
  message(FATAL_ERROR "${descripcion}: failed: ${lista}")
endif()
message(STATUS "${descripcion}: ${total} headers compile alone")
