// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/StandardStreams.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace pulmetra {

SystemFile StandardInput() {
    return GetStdHandle(STD_INPUT_HANDLE);
}

SystemFile StandardOutput() {
    return GetStdHandle(STD_OUTPUT_HANDLE);
}

SystemFile StandardError() {
    return GetStdHandle(STD_ERROR_HANDLE);
}

bool IsTerminal(SystemFile file) {
    DWORD mode = 0;
    return GetConsoleMode(file, &mode) != 0;
}

void GuardStandardDescriptors() {
    for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        const HANDLE handle = GetStdHandle(which);
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
            continue;
        }
        // Opened the wrong way round, as on POSIX: using it still fails.
        const HANDLE placeholder =
            CreateFileW(L"NUL", which == STD_INPUT_HANDLE ? GENERIC_WRITE : GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (placeholder != INVALID_HANDLE_VALUE) {
            SetStdHandle(which, placeholder);
        }
    }
    // The C runtime's streams pass bytes as they are: a line ends in LF
    // alone, as on every other system.
    for (FILE* stream : {stdin, stdout, stderr}) {
        _setmode(_fileno(stream), _O_BINARY);
    }
}

} // namespace pulmetra
