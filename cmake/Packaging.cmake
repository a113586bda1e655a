# SPDX-License-Identifier: GPL-3.0-or-later
# `cpack -G DEB` in the build directory makes an installable Debian package of
# everything `cmake --install` puts in place.
set(CPACK_PACKAGE_NAME pulmetra)
set(CPACK_PACKAGE_VENDOR "Pulmetra developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "measure a tempo by tapping a key")
set(CPACK_PACKAGE_DESCRIPTION
    "Pulmetra measures the tempo of a piece of music in beats per minute: tap
a key at the beginning of each beat, and after a short pause it reports the
tempo, the length of one beat and how evenly the taps fell. It takes the taps
in a window or in a text terminal, from the keyboard, the mouse or a MIDI pad,
key or foot switch, and replays recorded time stamps.")
set(CPACK_PACKAGE_CONTACT "Pulmetra maintainers <maintainers@pulmetra.org>"
    CACHE STRING "Maintainer of the Debian package")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

if(WIN32)
    # `cpack` in build-windows/: one zip, the program with its README and
    # licence beside it, nothing to install.
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME pulmetra-${PROJECT_VERSION}-windows-x86_64)
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
    set(CPACK_PACKAGING_INSTALL_PREFIX /)
    # The program is linked stripped.
    set(CPACK_STRIP_FILES OFF)
    install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
    include(CPack)
    return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The shared libraries do not name the platform plugins that open the window:
# X11's, and Wayland's for the desktops that start a Wayland session. The
# MIDI taps' libraries, ALSA's and JACK's (jack2's, or PipeWire's in its
# place), are named as well: their module is loaded only when it is used.
set(package_depends "")
if(PULMETRA_WITH_QT)
    list(APPEND package_depends qt6-qpa-plugins qt6-wayland)
endif()
if(PULMETRA_WITH_MIDI)
    list(APPEND package_depends libasound2 "libjack-jackd2-0 | libjack0")
endif()
list(JOIN package_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)

# Debian's machine-readable copyright file, where Debian looks for it.
install(FILES ${PROJECT_SOURCE_DIR}/data/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})

include(CPack)
