# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds for 64-bit Windows with Debian's mingw-w64, in its posix thread
# model: std::thread and std::mutex need it, and the win32 model lacks them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PULMETRA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PULMETRA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PULMETRA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${PULMETRA_MINGW_PREFIX}-windres)

# Libraries and headers from the target's root only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${PULMETRA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The tests run through Wine.
find_program(PULMETRA_WINE NAMES wine wine64)
if(PULMETRA_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${PULMETRA_WINE})
endif()

# Every program stands alone, the tests included: Wine then needs none of
# the cross compiler's DLLs on its path.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
