# Renders the manual page ROFF as plain text into OUT (the page installed
# beside zreg.exe), or, with CHECK, fails unless OUT is that rendering.
#   cmake -DROFF=man/zreg.1 -DOUT=man/zreg.txt [-DCHECK=1] -P man/texto.cmake
find_program(GROFF groff REQUIRED)
find_program(COL col REQUIRED)
execute_process(COMMAND ${GROFF} -man -Tascii -rHY=0 -rLL=78n ${ROFF}
                COMMAND ${COL} -bx OUTPUT_VARIABLE texto RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "groff failed on ${ROFF}")
endif()
if(CHECK)
  file(READ ${OUT} antes)
  if(NOT antes STREQUAL texto)
    message(FATAL_ERROR "${OUT} is not the rendering of ${ROFF}: run\n"
                        "  cmake -DROFF=${ROFF} -DOUT=${OUT} -P man/texto.cmake")
  endif()
else()
  file(WRITE ${OUT} "${texto}")
endif()
