# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a scratch root as a distribution would (prefix /usr
# under DESTDIR) and checks what lands there.
# Usage: cmake -DBUILD_DIR=<build> -DSCRATCH=<dir> -P InstallTest.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/InstalledFiles.cmake)

file(REMOVE_RECURSE ${SCRATCH})
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${SCRATCH}
            ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()
check_installed_tree(${SCRATCH})
