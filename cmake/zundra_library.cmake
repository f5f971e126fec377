# zundra_add_library(NAME DEF file [SOURCES ...] [DEPENDS libs...]
#                    [SIBLINGS libs...] [PUBLIC_HEADERS ...] [SYSTEM_LIBS ...])
#
# One shared library of the family: lib<NAME>.so on Linux, <NAME>.dll with
# its import library on Windows.  DEF is the library's export list: on
# Windows it is handed to the linker; on both targets the export-table
# test compares the built library with it.
#
# DEPENDS are siblings linked in the ordinary way.  SIBLINGS are linked
# the ordinary way on Linux and delay-loaded on Windows: the library links
# a delay-import library made from each sibling's .def, so each sibling is
# loaded on the first call that needs it.
set(ZUNDRA_EXPORT_LISTS "" CACHE INTERNAL "")

function(zundra_add_library name)
  cmake_parse_arguments(A "" "DEF" "SOURCES;DEPENDS;SIBLINGS;PUBLIC_HEADERS;SYSTEM_LIBS" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES})
  get_filename_component(def "${A_DEF}" ABSOLUTE)
  set_property(TARGET ${name} PROPERTY ZUNDRA_DEF "${def}")
  set_property(GLOBAL APPEND PROPERTY ZUNDRA_LIBRARIES ${name})
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/siblings>
    $<INSTALL_INTERFACE:include/zundra>)
  target_link_libraries(${name} PRIVATE ${A_DEPENDS} ${A_SYSTEM_LIBS})
  set_target_properties(${name} PROPERTIES
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
    PUBLIC_HEADER "${A_PUBLIC_HEADERS}")
  if(WIN32)
    target_sources(${name} PRIVATE ${def})
    set_target_properties(${name} PROPERTIES PREFIX "" IMPORT_PREFIX "lib")
    foreach(sib IN LISTS A_SIBLINGS)
      zundra_delay_library(${sib})
      target_link_libraries(${name} PRIVATE ${PROJECT_BINARY_DIR}/delay/lib${sib}.delay.a)
      add_dependencies(${name} ${sib}_delaylib)
    endforeach()
  else()
    target_link_libraries(${name} PRIVATE ${A_SIBLINGS})
    # The .def is the export list on Linux too: a version script made from
    # it keeps every other symbol local.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def})
    file(STRINGS ${def} lines)
    set(globals "")
    foreach(line IN LISTS lines)
      if(line MATCHES "^[ \t]+([A-Za-z_][A-Za-z0-9_]*)")
        string(APPEND globals "    ${CMAKE_MATCH_1};\n")
      endif()
    endforeach()
    set(vscript ${PROJECT_BINARY_DIR}/exports/${name}.map)
    file(WRITE ${vscript} "{\n  global:\n${globals}  local: *;\n};\n")
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${def})
    target_link_options(${name} PRIVATE -Wl,--no-undefined -Wl,--version-script=${vscript})
  endif()
endfunction()

# The delay-import library of sibling NAME, made from its .def.
function(zundra_delay_library name)
  if(TARGET ${name}_delaylib)
    return()
  endif()
  get_target_property(def ${name} ZUNDRA_DEF)
  if(NOT CMAKE_DLLTOOL)
    find_program(CMAKE_DLLTOOL NAMES i686-w64-mingw32-dlltool dlltool REQUIRED)
  endif()
  set(out ${PROJECT_BINARY_DIR}/delay/lib${name}.delay.a)
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/delay)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_DLLTOOL} --input-def ${def} --dllname ${name}.dll
            --output-delaylib lib${name}.delay.a
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/delay
    DEPENDS ${def}
    COMMENT "Delay-import library of ${name}.dll")
  add_custom_target(${name}_delaylib DEPENDS ${out})
endfunction()
