# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when the newest release the metainfo lists is not the project's
# version, so that software centres never show an outdated release.
# Usage: cmake -DMETAINFO=<file> -DVERSION=<version> -P MetainfoReleaseTest.cmake
cmake_minimum_required(VERSION 3.25)
file(READ ${METAINFO} metainfo)
if(NOT metainfo MATCHES "<release [^>]*version=\"([^\"]+)\"")
    message(FATAL_ERROR "${METAINFO} lists no release")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
    message(FATAL_ERROR "${METAINFO}: newest release ${CMAKE_MATCH_1}, project version ${VERSION}")
endif()
