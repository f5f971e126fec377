# The packages CPack makes from the install components
# (cmake/zundra_library.cmake): `cpack` in a build folder.
#
# Archives, one pair per system (SYSTEM linux-<processor>, win32, win64):
#   zundra-<version>-<SYSTEM>.tar.gz (.zip on Windows)   the libraries, stripped,
#                                                        and component desarrollo
#   zundra-<version>-<SYSTEM>-simbolos.tar.gz (.zip)     component simbolos
# each holding its tree under a folder of its own name.
#
# Debian packages (Linux), one per group of components, installing under /usr:
#   lib<name>1          one per library, named after its soname (libfundix2-1):
#                       lib<name>.so.1 and its version, an ldconfig trigger, a
#                       shlibs file; Depends on the siblings it links and on the C
#                       and C++ runtimes (dpkg-shlibdeps)
#   libzundra-dev       component desarrollo; Depends on the thirteen
#   libzundra1-dbg      component simbolos; Depends on the thirteen
#   zundra-zreg         component herramienta, the record tool and its manual
#                       page; Depends on the libraries it links
#   python3-zundra      component python, the Python package (Architecture
#                       all); Depends on python3 and the thirteen
# Each also holds /usr/share/doc/<package>/copyright (cmake/debian/copyright),
# changelog.Debian.gz (cmake/debian/changelog) and its lintian override,
# in a component debian_<package> that only the Debian packages take.
#
# Adding a package (a program, a Python module): install its files with
# COMPONENT <c>, then call zundra_paquete_debian(<package> <c> SECTION <s>
# SUMMARY <line> [DESCRIPTION <paragraph>] [DEPENDS <packages>...] [PROGRAM]
# [ARCHITECTURE all])
# below; the archives take every component that is not debian_*
# (CPackPorGenerador.cmake.in), the Debian set one package per call.  A
# component with no call becomes a package of CPack's own naming, which
# the package test does not expect.
set(CPACK_PACKAGE_NAME zundra)
set(CPACK_PACKAGE_VENDOR zundra)
set(CPACK_PACKAGE_CONTACT "zundra developers <dev@zundra.invalid>")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
  else()
    set(CPACK_SYSTEM_NAME win32)
  endif()
else()
  set(CPACK_GENERATOR TGZ DEB)
  set(CPACK_SYSTEM_NAME linux-${CMAKE_SYSTEM_PROCESSOR})
endif()
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
# The libraries are stripped by their own install rules; CPack strips nothing.
set(CPACK_STRIP_FILES OFF)

# Per generator (read by cpack for each one): the archives group the
# components into the two archives and leave out the Debian files.
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackPorGenerador.cmake)
configure_file(${CMAKE_CURRENT_LIST_DIR}/CPackPorGenerador.cmake.in
               ${PROJECT_BINARY_DIR}/CPackPorGenerador.cmake @ONLY)
get_property(ZUNDRA_PAQUETE_LIBRERIAS GLOBAL PROPERTY ZUNDRA_LIBRARIES)

# ---- Debian -------------------------------------------------------------------
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# The C and C++ runtimes come from dpkg-shlibdeps (in dpkg-dev) where it
# is installed, else they are the ones it gives for Debian 12's toolchain.
# It finds the siblings in the build's own folder; the dependencies on
# their packages are stated below, since no installed package provides
# them (hence --ignore-missing-info, which CPack passes).
find_program(ZUNDRA_DPKG_SHLIBDEPS NAMES dpkg-shlibdeps)
if(ZUNDRA_DPKG_SHLIBDEPS)
  set(ZUNDRA_DEBIAN_RUNTIMES "")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
else()
  set(ZUNDRA_DEBIAN_RUNTIMES "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 11)")
endif()
set(ZUNDRA_DEBIAN_VERSION ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
set(ZUNDRA_DEBIAN_DIR ${PROJECT_BINARY_DIR}/debian)
file(MAKE_DIRECTORY ${ZUNDRA_DEBIAN_DIR})
# changelog.Debian.gz: compressed as Debian does (gzip -9n: no name, no date).
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_CURRENT_LIST_DIR}/debian/changelog)
execute_process(COMMAND gzip -9nc ${CMAKE_CURRENT_LIST_DIR}/debian/changelog
                OUTPUT_FILE ${ZUNDRA_DEBIAN_DIR}/changelog.Debian.gz COMMAND_ERROR_IS_FATAL ANY)

# zundra_paquete_debian(PACKAGE COMPONENT SECTION s SUMMARY line
#                       [DESCRIPTION paragraph] [DEPENDS ...]
#                       [LIBRARY | PROGRAM] [ARCHITECTURE a])
# One Debian package PACKAGE of install component COMPONENT, with its
# copyright and changelog.  SUMMARY is the description's first line (the
# synopsis); DESCRIPTION, a paragraph of the package's own put before the
# text every package carries.  LIBRARY: the package holds a shared library,
# so it gets the ldconfig trigger and the runtimes found by dpkg-shlibdeps;
# PROGRAM: it holds an executable, which gets the runtimes.  DEPENDS names
# the packages of this project it needs (dpkg-shlibdeps leaves them out:
# no installed package holds them).  ARCHITECTURE: `all` for a package
# with no machine code (a Python module); else the build's.
set(ZUNDRA_DEBIAN_LONG_DESCRIPTION "\
zundra writes fragments of generated C (markers, directives, include
blocks, macros, string literals, a point-array constructor), applies the
rules about generated and translation text files, and moves a generator's
records through binary and editable text files, memory files and
sockets, with its twelve sibling libraries (strings, file names, text
writers, lists, conversions, reports, record encodings, files and memory
files).")
function(zundra_paquete_debian paquete componente)
  cmake_parse_arguments(A "LIBRARY;PROGRAM" "SECTION;SUMMARY;DESCRIPTION;ARCHITECTURE" "DEPENDS"
                        ${ARGN})
  string(TOUPPER ${paquete} grupo)
  string(TOUPPER ${componente} c)
  set(CPACK_COMPONENT_${c}_GROUP ${paquete} PARENT_SCOPE)
  set(CPACK_COMPONENT_DEBIAN_${grupo}_GROUP ${paquete} PARENT_SCOPE)
  install(FILES ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/debian/copyright
                ${ZUNDRA_DEBIAN_DIR}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${paquete}
          COMPONENT debian_${paquete} EXCLUDE_FROM_ALL)
  # The one lintian warning left, justified in README.md: the package is
  # not uploaded to Debian, so its first changelog entry closes no ITP bug.
  file(WRITE ${ZUNDRA_DEBIAN_DIR}/${paquete}/${paquete}
       "# Not uploaded to Debian: no ITP bug to close.\n"
       "${paquete}: initial-upload-closes-no-bugs\n")
  install(FILES ${ZUNDRA_DEBIAN_DIR}/${paquete}/${paquete}
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
          COMPONENT debian_${paquete} EXCLUDE_FROM_ALL)
  set(depends ${A_DEPENDS})
  if(A_LIBRARY OR A_PROGRAM)
    if(ZUNDRA_DPKG_SHLIBDEPS)
      set(CPACK_DEBIAN_${grupo}_PACKAGE_SHLIBDEPS ON PARENT_SCOPE)
    else()
      list(APPEND depends "${ZUNDRA_DEBIAN_RUNTIMES}")
    endif()
  endif()
  if(A_ARCHITECTURE)
    set(CPACK_DEBIAN_${grupo}_PACKAGE_ARCHITECTURE ${A_ARCHITECTURE} PARENT_SCOPE)
  endif()
  if(A_LIBRARY)
    # ldconfig runs through the trigger, never from a maintainer script:
    # CPack writes postinst and postrm calling ldconfig unless the extra
    # control files name a postinst and a postrm.  These two names lead to
    # no file, and CPack adds to the package only the files it finds, so
    # the package has no maintainer script.
    set(CPACK_DEBIAN_${grupo}_PACKAGE_CONTROL_EXTRA
        ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/debian/triggers
        ${ZUNDRA_DEBIAN_DIR}/ninguno/postinst ${ZUNDRA_DEBIAN_DIR}/ninguno/postrm PARENT_SCOPE)
  endif()
  list(JOIN depends ", " depends)
  set(CPACK_DEBIAN_${grupo}_PACKAGE_NAME ${paquete} PARENT_SCOPE)
  set(CPACK_DEBIAN_${grupo}_PACKAGE_SECTION ${A_SECTION} PARENT_SCOPE)
  set(CPACK_DEBIAN_${grupo}_PACKAGE_DEPENDS "${depends}" PARENT_SCOPE)
  set(descripcion "${A_SUMMARY}\n")
  if(A_DESCRIPTION)
    string(APPEND descripcion "${A_DESCRIPTION}\n\n")
  endif()
  string(APPEND descripcion "${ZUNDRA_DEBIAN_LONG_DESCRIPTION}")
  set(CPACK_DEBIAN_${grupo}_DESCRIPTION "${descripcion}" PARENT_SCOPE)
endfunction()

if(NOT WIN32)
  # One runtime package per library, named after its soname
  # (lib<name><major>; Debian puts a hyphen before the major when the name
  # ends in a digit: libfundix2-1).
  foreach(lib IN LISTS ZUNDRA_PAQUETE_LIBRERIAS)
    set(paquete lib${lib}${PROJECT_VERSION_MAJOR})
    if(lib MATCHES "[0-9]$")
      set(paquete lib${lib}-${PROJECT_VERSION_MAJOR})
    endif()
    set(ZUNDRA_DEBIAN_PACKAGE_${lib} ${paquete})
  endforeach()
  set(ZUNDRA_DEBIAN_RUNTIME_PACKAGES "")
  foreach(lib IN LISTS ZUNDRA_PAQUETE_LIBRERIAS)
    set(depends "")
    get_target_property(linked ${lib} ZUNDRA_DEPENDS)
    get_target_property(siblings ${lib} ZUNDRA_SIBLINGS)
    foreach(other IN LISTS linked siblings)
      if(other IN_LIST ZUNDRA_PAQUETE_LIBRERIAS)
        list(APPEND depends "${ZUNDRA_DEBIAN_PACKAGE_${other}} (= ${ZUNDRA_DEBIAN_VERSION})")
      endif()
    endforeach()
    list(REMOVE_DUPLICATES depends)
    get_target_property(summary ${lib} ZUNDRA_SUMMARY)
    zundra_paquete_debian(${ZUNDRA_DEBIAN_PACKAGE_${lib}} ${lib} LIBRARY SECTION libs
      SUMMARY "zundra library ${lib}: ${summary}" DEPENDS ${depends})
    list(APPEND ZUNDRA_DEBIAN_RUNTIME_PACKAGES
         "${ZUNDRA_DEBIAN_PACKAGE_${lib}} (= ${ZUNDRA_DEBIAN_VERSION})")
  endforeach()
  zundra_paquete_debian(libzundra-dev desarrollo SECTION libdevel
    SUMMARY "zundra and its sibling libraries: development files"
    DEPENDS ${ZUNDRA_DEBIAN_RUNTIME_PACKAGES})
  zundra_paquete_debian(libzundra${PROJECT_VERSION_MAJOR}-dbg simbolos SECTION debug
    SUMMARY "zundra and its sibling libraries: debug symbols"
    DEPENDS ${ZUNDRA_DEBIAN_RUNTIME_PACKAGES})
  # The record tool, named after the project and the program (zreg alone
  # is too short a name for Debian's one namespace); it depends on the
  # packages of the libraries it links, each of which brings its siblings.
  set(depends "")
  get_target_property(linked zreg_nucleo LINK_LIBRARIES)
  foreach(lib IN LISTS linked)
    if(lib IN_LIST ZUNDRA_PAQUETE_LIBRERIAS)
      list(APPEND depends "${ZUNDRA_DEBIAN_PACKAGE_${lib}} (= ${ZUNDRA_DEBIAN_VERSION})")
    endif()
  endforeach()
  zundra_paquete_debian(zundra-zreg herramienta PROGRAM SECTION utils
    SUMMARY "zreg, a tool for zundra's record files"
    DESCRIPTION "zreg shows a binary record as editable text and writes edited text
back, checks binary records, texts and frames, compares two records and
prints a record's CRC-32, all without the program that wrote them."
    DEPENDS ${depends})
  # The Python package (python/CMakeLists.txt): pure Python, in Debian's
  # /usr/lib/python3/dist-packages/zundra, no byte-compiled files (Python
  # writes them where it may).  Its module loads the thirteen libraries from
  # the folder recorded at installation relative to its own
  # (../../../<multiarch triplet>: /usr/lib/x86_64-linux-gnu).
  zundra_paquete_debian(python3-zundra python ARCHITECTURE all SECTION python
    SUMMARY "zundra for source-code generators written in Python 3"
    DESCRIPTION "The Python 3 module zundra calls the libraries through ctypes (no
compiled extension): every export of zundra and the sibling functions a
generator uses, with Python types, records as Python callbacks, reports
to a Python handler or logging, and the guide's generator in Python."
    DEPENDS python3 ${ZUNDRA_DEBIAN_RUNTIME_PACKAGES})
endif()

include(CPack)
