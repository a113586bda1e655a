# SPDX-License-Identifier: GPL-3.0-or-later
# The header-only libraries for a cross-build, taken from the host: their
# packages' CMake files would add the host's /usr/include, whose C library
# headers must never reach the target's compiler. Only the libraries' own
# folders are copied, and the targets named as their packages name them.
function(pulmetra_host_header_library target folder)
    set(copy ${CMAKE_BINARY_DIR}/host-headers/${folder})
    file(COPY /usr/include/${folder} DESTINATION ${CMAKE_BINARY_DIR}/host-headers)
    add_library(${target} INTERFACE IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES ${CMAKE_BINARY_DIR}/host-headers
        INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${CMAKE_BINARY_DIR}/host-headers)
    if(NOT EXISTS ${copy})
        message(FATAL_ERROR "/usr/include/${folder} is missing: scripts/setup installs it")
    endif()
endfunction()

pulmetra_host_header_library(CLI11::CLI11 CLI)
pulmetra_host_header_library(nlohmann_json::nlohmann_json nlohmann)
