# zundra_version_header(VERSION OUT) - writes the version header OUT from
# cmake/zundra_version.h.in for VERSION, three numbers "major.minor.patch".
function(zundra_version_header version out)
  if(NOT version MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "zundra_version_header: \"${version}\" is not major.minor.patch")
  endif()
  set(mayor ${CMAKE_MATCH_1})
  set(menor ${CMAKE_MATCH_2})
  set(parche ${CMAKE_MATCH_3})
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/zundra_version.h.in ${out} @ONLY)
endfunction()
