# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a scratch folder and checks that everything the
# desktop entry names is there: the executable of Exec=, the icon of Icon=
# and the file type of MimeType=, defined by an installed shared-mime-info
# package; and that the metainfo, the old desktop entry's name, the manual
# pages, the shell completion and the package's documents are installed.
# Run as: cmake -DBUILD_DIR=... -DSCRATCH=... -P CheckInstall.cmake
file(REMOVE_RECURSE ${SCRATCH})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${SCRATCH}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
set(desktop ${SCRATCH}/share/applications/org.kadrix.kadrix.desktop)
if(NOT EXISTS ${desktop})
  message(FATAL_ERROR "missing ${desktop}")
endif()
file(STRINGS ${desktop} lines)
foreach(line ${lines})
  if(line MATCHES "^Exec=([^ ]+)")
    set(exec ${CMAKE_MATCH_1})
  elseif(line MATCHES "^Icon=(.+)$")
    set(icon ${CMAKE_MATCH_1})
  elseif(line MATCHES "^MimeType=([^;]+);$")
    set(mime ${CMAKE_MATCH_1})
  endif()
endforeach()
if(NOT exec OR NOT icon OR NOT mime)
  message(FATAL_ERROR "the desktop entry names no Exec, no Icon or no MimeType")
endif()
if(NOT EXISTS ${SCRATCH}/bin/${exec})
  message(FATAL_ERROR "Exec=${exec} but ${SCRATCH}/bin/${exec} is not installed")
endif()
file(GLOB icons ${SCRATCH}/share/icons/hicolor/*/apps/${icon}.*)
if(NOT icons)
  message(FATAL_ERROR "Icon=${icon} but no such icon is installed")
endif()
file(GLOB mime_packages ${SCRATCH}/share/mime/packages/*.xml)
set(mime_defined FALSE)
foreach(package ${mime_packages})
  file(READ ${package} text)
  if(text MATCHES "<mime-type type=\"${mime}\">")
    set(mime_defined TRUE)
  endif()
endforeach()
if(NOT mime_defined)
  message(FATAL_ERROR "MimeType=${mime} but no installed share/mime/packages file defines it")
endif()
foreach(
  f
  bin/kadrix-pak
  share/kadrix/przyklady/wakacje.pak
  share/kadrix/przyklady/tajne.pak
  share/metainfo/org.kadrix.kadrix.metainfo.xml
  share/applications/kadrix.desktop
  share/man/man1/kadrix.1.gz
  share/man/man1/kadrix-pak.1.gz
  share/man/pl/man1/kadrix.1.gz
  share/man/pl/man1/kadrix-pak.1.gz
  share/bash-completion/completions/kadrix-pak
  share/doc/kadrix/copyright
  share/doc/kadrix/changelog.gz)
  if(NOT EXISTS ${SCRATCH}/${f})
    message(FATAL_ERROR "missing ${f}")
  endif()
endforeach()
file(REMOVE_RECURSE ${SCRATCH})
message(STATUS "install tree complete: ${exec}, ${icons}")
