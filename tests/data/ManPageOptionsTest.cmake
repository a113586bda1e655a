# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when the program's --help names a long option that the manual page
# does not document.
# Usage: cmake -DPROGRAM=<pulmetra> -DMAN_PAGE=<pulmetra.1> -P ManPageOptionsTest.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${PROGRAM} --help RESULT_VARIABLE status OUTPUT_VARIABLE help)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --help failed (${status})")
endif()
file(READ ${MAN_PAGE} page)
string(REGEX MATCHALL "--[a-z][a-z-]*" options "${help}")
list(REMOVE_DUPLICATES options)
if(NOT options)
    message(FATAL_ERROR "no options found in --help:\n${help}")
endif()
# roff writes each hyphen of an option as \-.
string(REPLACE "\\-" "-" page "${page}")
string(REGEX MATCHALL "--[a-z][a-z-]*" documented "${page}")
set(missing "")
foreach(option IN LISTS options)
    if(NOT option IN_LIST documented)
        list(APPEND missing ${option})
    endif()
endforeach()
if(missing)
    message(FATAL_ERROR "${MAN_PAGE} does not document: ${missing}")
endif()
