# Proves the compile check (CHECK, compila_generado.cmake) on a folder of
# its own under WORK: a named program present passes; a named program
# missing, a C file nobody named and an empty list each fail, with a
# message that says which.  CC, RUN, OUT, INCLUDE and LIBDIR are handed on.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/uno.c "int main(void) { return 0; }\n")

# Runs the check over WORK with programs; ok is its verdict, text what it
# said.
function(comprueba programs ok text)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DDIR=${WORK} -DCC=${CC} -DOUT=${OUT} -DRUN=${RUN}
            -DINCLUDE=${INCLUDE} -DLIBDIR=${LIBDIR} "-DPROGRAMS=${programs}"
            -P ${CHECK}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc EQUAL 0)
    set(${ok} TRUE PARENT_SCOPE)
  else()
    set(${ok} FALSE PARENT_SCOPE)
  endif()
  # CMake wraps the lines of a message: compare with blanks run together.
  string(REGEX REPLACE "[ \t\n]+" " " said "${out}${err}")
  set(${text} "${said}" PARENT_SCOPE)
endfunction()

# expect(programs TRUE|FALSE piece) - the check's verdict, and a piece of
# what it said.
function(expect programs want piece)
  comprueba("${programs}" ok text)
  if(NOT ok STREQUAL want)
    message(FATAL_ERROR "programs '${programs}': expected ${want}, got ${ok}:\n${text}")
  endif()
  string(FIND "${text}" "${piece}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "programs '${programs}': no '${piece}' in:\n${text}")
  endif()
endfunction()

expect("uno" TRUE "uno: compiled and checked")
expect("uno;dos" FALSE "missing from ${WORK}: dos.c")
expect("" FALSE "no programs named")
file(WRITE ${WORK}/suelto.c "int main(void) { return 0; }\n")
expect("uno" FALSE "that no test names: suelto.c")
file(REMOVE ${WORK}/uno.c)
expect("uno" FALSE "missing from ${WORK}: uno.c")
