# zundra_add_library(NAME DEF file [SOURCES ...] [DEPENDS libs...]
#                    [SIBLINGS libs...] [PUBLIC_HEADERS ...] [SYSTEM_LIBS ...])
#
# One shared library of the family: lib<NAME>.so on Linux, <NAME>.dll with
# its import library on Windows.  DEF is the library's export list: on
# Windows it is handed to the linker; on both targets the export-table
# test compares the built library with it.
#
# DEPENDS are siblings linked in the ordinary way.  SIBLINGS are linked
# the ordinary way on Linux and delay-loaded on Windows (lld's -delayload):
# each sibling is loaded on the first call that needs it, and the DLL's
# delay-import directory names it.  Either way a target that links the
# library has every sibling built.
#
# On Windows each library also gets an import library in the Microsoft
# format, <NAME>.lib, made from its .def, for generators built with
# Microsoft's toolchain (or clang-cl, or lld-link).
#
# Installing: every library joins the export set zundraTargets (imported
# as zundra::<NAME> through find_package(zundra)), its header goes to
# <include>/zundra, and a pkg-config file <NAME>.pc to <lib>/pkgconfig.
# On Windows the DLL goes to bin, its import library and its .def to lib,
# and the DLL carries a version resource (cmake/version.rc.in).  On Linux
# the library carries the soname lib<NAME>.so.<major> and finds its
# siblings in its own folder once installed (RUNPATH $ORIGIN).
#
# Installed libraries carry no debug information; their symbols are
# installed apart (zundra_symbols below).  The build tree's libraries
# keep theirs.
#
# Install components (the packages are made from them, cmake/zundra_paquetes.cmake):
#   <NAME>      the library itself: lib<NAME>.so.<major> and its version, or <NAME>.dll
#   desarrollo  what builds against the libraries: headers, lib<NAME>.so, import
#               libraries and .def files, pkg-config and CMake files, the documents
#   simbolos    the symbol files: lib/debug/.build-id/<xx>/<rest>.debug, bin/<NAME>.pdb
set(ZUNDRA_EXPORT_LISTS "" CACHE INTERNAL "")
# On a multiarch system (Debian and its derivatives) the libraries go to
# lib/<triplet>, where the distribution keeps them, whatever the prefix.
if(NOT WIN32 AND CMAKE_LIBRARY_ARCHITECTURE AND NOT DEFINED CACHE{CMAKE_INSTALL_LIBDIR})
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH
      "Object code libraries (lib/<multiarch triplet>)")
endif()
include(GNUInstallDirs)
if(WIN32)
  enable_language(RC)
endif()

# The pkg-config files find the install prefix from their own folder, so
# an installed tree (or an unpacked package) can move as a whole.
set(ZUNDRA_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
if(NOT IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  file(RELATIVE_PATH _zundra_up "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
  string(REGEX REPLACE "/$" "" _zundra_up "${_zundra_up}")
  set(ZUNDRA_PC_PREFIX "\${pcfiledir}/${_zundra_up}")
endif()
foreach(_zundra_dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${_zundra_dir}}")
    set(ZUNDRA_PC_${_zundra_dir} "${CMAKE_INSTALL_${_zundra_dir}}")
  else()
    set(ZUNDRA_PC_${_zundra_dir} "\${prefix}/${CMAKE_INSTALL_${_zundra_dir}}")
  endif()
endforeach()

function(zundra_add_library name)
  cmake_parse_arguments(A "" "DEF" "SOURCES;DEPENDS;SIBLINGS;PUBLIC_HEADERS;SYSTEM_LIBS" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES})
  get_filename_component(def "${A_DEF}" ABSOLUTE)
  set_property(TARGET ${name} PROPERTY ZUNDRA_DEF "${def}")
  set_property(TARGET ${name} PROPERTY ZUNDRA_SIBLINGS "${A_SIBLINGS}")
  set_property(TARGET ${name} PROPERTY ZUNDRA_DEPENDS "${A_DEPENDS}")
  set_property(GLOBAL APPEND PROPERTY ZUNDRA_LIBRARIES ${name})
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/siblings>
    $<INSTALL_INTERFACE:include/zundra>)
  target_link_libraries(${name} PRIVATE zundra_opciones ${A_DEPENDS} ${A_SYSTEM_LIBS})
  set_target_properties(${name} PROPERTIES
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
    PUBLIC_HEADER "${A_PUBLIC_HEADERS}")
  zundra_install_library(${name} "${def}" "${A_PUBLIC_HEADERS}" "${A_SIBLINGS}")
  if(WIN32)
    target_sources(${name} PRIVATE ${def})
    set_target_properties(${name} PROPERTIES PREFIX "" IMPORT_PREFIX "lib")
    target_link_libraries(${name} PRIVATE ${A_SIBLINGS})
    foreach(sib IN LISTS A_SIBLINGS)
      target_link_options(${name} PRIVATE -Wl,-delayload=${sib}.dll)
    endforeach()
    zundra_ms_import_library(${name} "${def}")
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
    target_link_options(${name} PRIVATE -Wl,--version-script=${vscript})
    # clang's sanitizer runtimes live in the executable, so a sanitized
    # library leaves their symbols undefined; elsewhere every symbol must
    # resolve when the library is linked.
    if(NOT (ZUNDRA_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
      target_link_options(${name} PRIVATE -Wl,--no-undefined)
    endif()
    # Every library needs the C library, even one that calls none of its
    # functions directly: the start-up code's __cxa_finalize (run at
    # unload) is libc's.  The toolchain links with --as-needed, which
    # drops libc from a library whose only libc symbol is that weak one.
    target_link_options(${name} PRIVATE -Wl,--push-state,--no-as-needed,-lc,--pop-state)
  endif()
  zundra_symbols(${name})
endfunction()

# The symbols of library NAME, apart from the library.  The build tree's
# library keeps its debug information (the tests and a debugger use it);
# the installed copy is stripped and its symbols go to component simbolos:
#   Linux    the library's debug information (objcopy --only-keep-debug,
#            made after each link) in lib/debug/.build-id/<xx>/<rest>.debug,
#            named by the library's build id as Debian's debug packages do:
#            gdb finds it under /usr by itself, under another prefix with
#            `set debug-file-directory <prefix>/lib/debug`.  The installed
#            library also names it in its .gnu_debuglink section
#            (lib<NAME>.so.<version>.debug, with its CRC).
#   Windows  <NAME>.pdb beside the DLL in bin, written by lld from the
#            CodeView debug information (-gcodeview; DWARF stays too, for
#            gdb on the build tree); the DLL's debug directory names it by
#            its file name.
function(zundra_symbols name)
  set(strip ${CMAKE_OBJCOPY} --strip-unneeded)
  if(WIN32)
    set(symbols $<TARGET_FILE_DIR:${name}>/${name}.pdb)
    target_compile_options(${name} PRIVATE -gdwarf -gcodeview)
    # The DLL names its PDB by file name alone (no build path), as
    # debuggers look for it beside the DLL.
    target_link_options(${name} PRIVATE -Wl,--pdb=${symbols} -Wl,-Xlink=-pdbaltpath:%_PDB%)
    set(installed "${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${name}>")
    install(FILES ${symbols} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT simbolos)
  else()
    set(symbols ${PROJECT_BINARY_DIR}/simbolos/$<TARGET_FILE_NAME:${name}>.debug)
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/simbolos
      COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${name}> ${symbols}
      VERBATIM)
    list(APPEND strip --add-gnu-debuglink=${symbols})
    set(installed "${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:${name}>")
    install(CODE "execute_process(COMMAND ${CMAKE_READELF} -n ${symbols} OUTPUT_VARIABLE notas
                                  COMMAND_ERROR_IS_FATAL ANY)
      if(NOT notas MATCHES \"Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)\")
        message(FATAL_ERROR \"${symbols}: no build id\")
      endif()
      file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/debug/.build-id/\${CMAKE_MATCH_1}\"
           TYPE FILE RENAME \"\${CMAKE_MATCH_2}.debug\" FILES ${symbols})"
      COMPONENT simbolos)
  endif()
  # The build's paths hold no blanks: the command needs no quoting.
  list(JOIN strip " " strip)
  install(CODE "execute_process(COMMAND ${strip} \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${installed}\"
                                COMMAND_ERROR_IS_FATAL ANY)"
          COMPONENT ${name})
endfunction()

# <NAME>.lib, the Microsoft-format import library of library NAME, made
# from its export list DEF with llvm-dlltool; built with the library and
# installed beside its .dll.a.
function(zundra_ms_import_library name def)
  find_program(ZUNDRA_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 REQUIRED)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(machine i386:x86-64)
  else()
    set(machine i386)
  endif()
  set(out ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/${name}.lib)
  add_custom_command(OUTPUT ${out}
    COMMAND ${ZUNDRA_LLVM_DLLTOOL} -m ${machine} -d ${def} -D ${name}.dll -l ${out}
    DEPENDS ${def}
    COMMENT "Microsoft-format import library ${name}.lib")
  add_custom_target(${name}_mslib ALL DEPENDS ${out})
  add_dependencies(${name} ${name}_mslib)
  install(FILES ${out} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT desarrollo)
endfunction()

# Install rules, version resource and pkg-config file of library NAME
# (export list DEF; HEADERS: its public headers, the first of which
# gives the one-line summary; SIBLINGS: the siblings it calls).
#
# A library's callers also get its SIBLINGS (zundra: all twelve), in the
# imported target and in the .pc file alike: zundra's functions hand out
# and take the siblings' objects (strings, writers, lists, memory files),
# so its callers use those libraries too.  The build links as before.
function(zundra_install_library name def headers siblings)
  set(ZUNDRA_SUMMARY "${name}")
  list(GET headers 0 header)
  get_filename_component(header "${header}" ABSOLUTE)
  file(STRINGS "${header}" lines LIMIT_COUNT 4)
  foreach(line IN LISTS lines)
    if(line MATCHES "^ \\* [A-Za-z0-9_]+\\.h - (.+)\\.$")
      set(ZUNDRA_SUMMARY "${CMAKE_MATCH_1}")
      break()
    endif()
  endforeach()
  set_property(TARGET ${name} PROPERTY ZUNDRA_SUMMARY "${ZUNDRA_SUMMARY}")
  install(TARGETS ${name} EXPORT zundraTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${name}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${name} NAMELINK_COMPONENT desarrollo
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT desarrollo
    PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zundra COMPONENT desarrollo)
  if(WIN32)
    install(FILES ${def} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT desarrollo)
    set(ZUNDRA_RC_NAME ${name})
    string(REPLACE "\"" "\"\"" ZUNDRA_RC_SUMMARY "${ZUNDRA_SUMMARY}")
    set(rc ${PROJECT_BINARY_DIR}/version/${name}.rc)
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/version.rc.in ${rc} @ONLY)
    target_sources(${name} PRIVATE ${rc})
  else()
    set_target_properties(${name} PROPERTIES INSTALL_RPATH "$ORIGIN")
  endif()

  foreach(sib IN LISTS siblings)
    target_link_libraries(${name} INTERFACE "$<INSTALL_INTERFACE:zundra::${sib}>")
  endforeach()
  set(ZUNDRA_PC_NAME ${name})
  list(JOIN siblings " " ZUNDRA_PC_REQUIRES)
  set(pc ${PROJECT_BINARY_DIR}/pkgconfig/${name}.pc)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/zundra.pc.in ${pc} @ONLY)
  install(FILES ${pc} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT desarrollo)
endfunction()
