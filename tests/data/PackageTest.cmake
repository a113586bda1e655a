# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package, unpacks it into a scratch root and runs the
# program from there.
# Usage: cmake -DBUILD_DIR=<build> -DSCRATCH=<dir> -DCPACK=<cpack>
#              -DVERSION=<version> -P PackageTest.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/InstalledFiles.cmake)

function(run)
    execute_process(COMMAND ${ARGV} RESULT_VARIABLE status OUTPUT_VARIABLE output
                    ERROR_VARIABLE output)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${ARGV} failed (${status}):\n${output}")
    endif()
    set(output "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${SCRATCH})
run(${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${SCRATCH})
file(GLOB packages ${SCRATCH}/*.deb)
list(LENGTH packages count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one package in ${SCRATCH}, found: ${packages}")
endif()

# Without the Qt libraries among its dependencies the package would install
# a window that cannot open.
run(dpkg-deb --field ${packages} Depends)
set(dependencies "")
if(WITH_QT)
    if(NOT output MATCHES "(^|, )libqt6core6( |,|$)")
        message(FATAL_ERROR "Depends does not name the Qt libraries: ${output}")
    endif()
    # Nor would it open its window on X11 or on Wayland without their
    # platform plugins ...
    list(APPEND dependencies qt6-qpa-plugins qt6-wayland)
endif()
# ... nor take MIDI taps without ALSA's and JACK's libraries.
if(WITH_MIDI)
    list(APPEND dependencies libasound2 libjack-jackd2-0)
endif()
foreach(dependency IN LISTS dependencies)
    if(NOT output MATCHES "(^|, )${dependency}( |,|$)")
        message(FATAL_ERROR "Depends does not name ${dependency}: ${output}")
    endif()
endforeach()

set(root ${SCRATCH}/root)
run(dpkg -x ${packages} ${root})
check_installed_tree(${root})

execute_process(COMMAND ${root}/usr/bin/pulmetra --version RESULT_VARIABLE status
                OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT output STREQUAL "pulmetra ${VERSION}\n")
    message(FATAL_ERROR "installed pulmetra --version: status ${status}, "
                        "printed '${output}' '${errors}'; expected 'pulmetra ${VERSION}'")
endif()
