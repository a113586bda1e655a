// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal/win32/ConsoleModeGuard.h"

#include "platform/SystemError-win32.h"
#include "terminal/TypeAheadDiscard.h"

#include <cstdint>
#include <system_error>

namespace pulmetra {

namespace {

// Resize and focus records come too: the status line follows the width, and
// keys held while the focus went elsewhere are let go.
constexpr DWORD kKeyInputMode = ENABLE_WINDOW_INPUT;

std::int64_t TickMs() {
    return static_cast<std::int64_t>(GetTickCount64());
}

[[noreturn]] void ThrowLastError(const char* what) {
    throw std::system_error(SystemErrorFromWindows(GetLastError()), what);
}

} // namespace

ConsoleModeGuard::ConsoleModeGuard(HANDLE input, HANDLE output) : FInput(input), FOutput(output) {
    if (GetConsoleMode(FInput, &FInputMode) == 0) {
        ThrowLastError("cannot read the console's input mode");
    }
    if (SetConsoleMode(FInput, kKeyInputMode) == 0) {
        ThrowLastError("cannot set the console's input mode");
    }
    if (FOutput == nullptr || GetConsoleMode(FOutput, &FOutputMode) == 0) {
        return;
    }
    // Line ends as written: the status line comes back with a carriage
    // return, and a line feed starts the next line at its left.
    const DWORD plain = FOutputMode | ENABLE_PROCESSED_OUTPUT;
    FVirtualTerminal = SetConsoleMode(FOutput, plain | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
    if (!FVirtualTerminal) {
        SetConsoleMode(FOutput, plain);
    }
    // The reports and the ± sign are UTF-8, as on every other system.
    FOutputCodePage = GetConsoleOutputCP();
    SetConsoleOutputCP(CP_UTF8);
}

ConsoleModeGuard::~ConsoleModeGuard() {
    const HANDLE input = FInput;
    DiscardTypeAhead({[input](std::int64_t waitMs) {
                          return WaitForSingleObject(input, static_cast<DWORD>(waitMs)) ==
                                 WAIT_OBJECT_0;
                      },
                      [input] { FlushConsoleInputBuffer(input); }},
                     &TickMs);
    Restore();
}

void ConsoleModeGuard::Restore() const {
    SetConsoleMode(FInput, FInputMode);
    if (FOutputCodePage != 0) {
        SetConsoleMode(FOutput, FOutputMode);
        SetConsoleOutputCP(FOutputCodePage);
    }
}

} // namespace pulmetra
