# SPDX-License-Identifier: GPL-3.0-or-later
# Formats one manual page as man shows it, with groff's warnings turned on
# (man --warnings), and fails on any warning or error it prints.
# Run as: cmake -DMAN=/usr/bin/man -DPAGE=path/to/page.1 -P CheckManPage.cmake
set(ENV{LC_ALL} C.UTF-8)
set(ENV{MANWIDTH} 80)
execute_process(COMMAND ${MAN} --warnings -E UTF-8 -l ${PAGE} RESULT_VARIABLE rc OUTPUT_VARIABLE page
                ERROR_VARIABLE warnings)
if(NOT rc EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "man ${PAGE}: status ${rc}\n${warnings}")
endif()
if(NOT page MATCHES "kadrix")
  message(FATAL_ERROR "man ${PAGE} printed no page")
endif()
message(STATUS "${PAGE}: no warnings")
