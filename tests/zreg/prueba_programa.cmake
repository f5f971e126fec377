# The zreg program run as a user runs it (natively, or under wine through
# RUN): --help, a golden record through standard input and as a file, the
# exit statuses of a refused record and of a wrong command line.
#   ZREG, RUN, DORADO (the golden records), WORK (a scratch folder)
file(MAKE_DIRECTORY ${WORK})

function(corre esperado salida)
  execute_process(COMMAND ${RUN} ${ZREG} ${ARGN} RESULT_VARIABLE rc
                  OUTPUT_FILE ${WORK}/${salida} ERROR_VARIABLE err ${ENTRADA})
  if(NOT rc EQUAL esperado)
    message(FATAL_ERROR "zreg ${ARGN}: exit ${rc}, expected ${esperado}\n${err}")
  endif()
endfunction()

corre(0 ayuda.txt --help)
file(READ ${WORK}/ayuda.txt ayuda)
if(NOT ayuda MATCHES "uso: zreg ORDEN")
  message(FATAL_ERROR "--help does not give the usage:\n${ayuda}")
endif()
corre(0 fichero.txt muestra ${DORADO}/registro.bin)
set(ENTRADA INPUT_FILE ${DORADO}/registro.bin)
corre(0 entrada.txt muestra -)
set(ENTRADA "")
corre(0 vuelta.bin escribe --forma ${DORADO}/registro.bin ${WORK}/entrada.txt)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/fichero.txt ${WORK}/entrada.txt
                RESULT_VARIABLE distintos)
if(distintos)
  message(FATAL_ERROR "standard input and the file show different text")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${DORADO}/registro.bin ${WORK}/vuelta.bin
                RESULT_VARIABLE distintos)
if(distintos)
  message(FATAL_ERROR "the text written back is not the golden record")
endif()
corre(1 compara.txt compara ${DORADO}/registro.bin ${DORADO}/vacio.bin)
file(WRITE ${WORK}/malo.txt "a = 1\nb =\n")
corre(2 rechazo.txt comprueba ${DORADO}/registro.txt ${WORK}/malo.txt)
corre(3 falta.txt muestra ${WORK}/no_existe.bin)
corre(64 uso.txt compara)
