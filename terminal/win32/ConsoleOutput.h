// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "terminal/ScreenOutput.h"
#include "terminal/StatusLine.h"

#include <cstddef>
#include <string_view>
#include <windows.h>

namespace pulmetra {

// Which handles the screen writes to.
struct ConsoleHandles {
    HANDLE report = nullptr;
    HANDLE status = nullptr; // null: no status line, nor notices
};

// Report lines to standard output. The status line goes beside them when
// standard output is a console, to standard error when only that one is (so
// that reports redirected to a file stay clean of it), and nowhere
// otherwise.
ConsoleHandles StandardConsoleHandles();

// With virtual-terminal sequences, colour unless NO_COLOR is set to
// anything but the empty string; without them, plain redraws.
LineStyle ConsoleLineStyle(bool virtualTerminal);

// A screen's output on handles, written byte for byte. Write failures are
// kept, not thrown: the loop looks at Failed() after each event and ends the
// session. Once a handle has failed it is not written to again, but the
// other one is, so that the status line can still be ended before an error
// is printed.
class ConsoleOutput final : public ScreenOutput {
public:
    ConsoleOutput(ConsoleHandles handles, LineStyle style);

    ConsoleOutput(const ConsoleOutput&) = delete;
    ConsoleOutput& operator=(const ConsoleOutput&) = delete;

    bool HasStatus() const override { return FHandles.status != nullptr; }
    bool ReportsBesideStatus() const override { return FHandles.report == FHandles.status; }
    LineStyle Style() const override { return FStyle; }
    std::size_t StatusColumns() const override;
    // The console ends no process half-way through a line: nothing to note.
    void SetStatusLineOpen(bool) override {}
    void Write(Stream stream, std::string_view bytes) override;

    bool Failed() const { return FError != 0; }
    // The first failure: Windows' error, and the handle it happened on.
    DWORD Error() const { return FError; }
    HANDLE FailedHandle() const { return FFailed; }

private:
    const ConsoleHandles FHandles;
    const LineStyle FStyle;
    DWORD FError = 0;
    HANDLE FFailed = nullptr;
};

} // namespace pulmetra
