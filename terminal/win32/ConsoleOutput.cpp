// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal/win32/ConsoleOutput.h"

#include "platform/StandardStreams.h"

#include <algorithm>
#include <cstdlib>

namespace pulmetra {

// Chooses the handles for reports and the status line, and writes bytes to them while keeping the
// first failure for the caller to find. When both streams share one console handle they also share
// its failure: a failed write there silences both.
ConsoleHandles StandardConsoleHandles() {
    ConsoleHandles handles;
    handles.report = StandardOutput();
    if (IsTerminal(StandardOutput())) {
        handles.status = StandardOutput();
    } else if (IsTerminal(StandardError())) {
        handles.status = StandardError();
    }
    return handles;
}

LineStyle ConsoleLineStyle(bool virtualTerminal) {
    if (!virtualTerminal) {
        return LineStyle::Plain;
    }
    const char* noColour = std::getenv("NO_COLOR");
    return noColour == nullptr || *noColour == '\0' ? LineStyle::Colour : LineStyle::Escapes;
}

ConsoleOutput::ConsoleOutput(ConsoleHandles handles, LineStyle style)
    : FHandles(handles), FStyle(style) {}

std::size_t ConsoleOutput::StatusColumns() const {
    // Both edges of srWindow lie inside the window, hence the + 1 below: Left 0 and Right 79 make
    // 80 columns.
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (FHandles.status == nullptr || GetConsoleScreenBufferInfo(FHandles.status, &info) == 0) {
        return 0;
    }
    // The window's width, not the buffer's, which may be far wider.
    return static_cast<std::size_t>(std::max(info.srWindow.Right - info.srWindow.Left + 1, 0));
}

void ConsoleOutput::Write(Stream stream, std::string_view bytes) {
    const HANDLE handle = stream == Stream::Status ? FHandles.status : FHandles.report;
    if (FError != 0 && handle == FFailed) {
        return;
    }
    while (!bytes.empty()) {
        // WriteFile counts in a DWORD and may take fewer bytes than offered, so the loop goes on
        // from what was written: 150000 bytes go out as 65536, 65536 and 18928 if each call takes
        // its whole chunk.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 16));
        DWORD written = 0;
        if (WriteFile(handle, bytes.data(), chunk, &written, nullptr) == 0 || written == 0) {
            if (FError == 0) {
                FError = GetLastError();
                FFailed = handle;
                // A write that failed without saying why.
                if (FError == 0) {
                    FError = ERROR_WRITE_FAULT;
                }
            }
            return;
        }
        bytes.remove_prefix(written);
    }
}

} // namespace pulmetra
