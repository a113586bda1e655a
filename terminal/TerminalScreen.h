// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "terminal/StatusLine.h"
#include "terminal/StatusScreen.h"

#include <cstddef>
#include <functional>
#include <string_view>

namespace pulmetra {

// Which streams the screen writes to.
struct ScreenOutputs {
    int reportFd = -1;
    int statusFd = -1; // -1: no status line, nor notices
    LineStyle style = LineStyle::Plain;
};

// Report lines to standard output. The status line goes beside them when
// standard output is a terminal, to standard error when only that one is
// (so that reports redirected to a file stay clean of it), and nowhere
// otherwise. Its style as TERM and NO_COLOR ask.
ScreenOutputs StandardScreenOutputs();

// A StatusScreen on file descriptors. Write failures are kept, not thrown:
// the loop looks at Failed() after each event and ends the session. Once a
// descriptor has failed it is not written to again, but the other one is, so
// that the status line can still be ended before an error is printed.
class TerminalScreen final : public StatusScreen {
public:
    // interrupted tells a write blocked on a stalled terminal to give up.
    explicit TerminalScreen(ScreenOutputs outputs, std::function<bool()> interrupted = {});
    // Ends the status line, so that what follows starts on a line of its own.
    ~TerminalScreen() override;

    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;

    void ShowStatus(const StatusLine& status) override;
    void PrintReportLine(std::string_view line) override;
    void PrintNotice(std::string_view line) override;

    // Reads the width of the status line's terminal again.
    void UpdateWidth();
    // Leaves the status line as it stands, before the terminal is given away.
    void EndStatusLine();
    // Draws the status line anew, as after a resize or a return from a stop.
    void Redraw();
    // EndStatusLine for a signal handler about to end the process: safe to
    // call there, and it never waits for a stalled terminal.
    static void EndStatusLineOnSignal();

    bool Failed() const { return FError != 0; }
    // The first failure: its errno, and the descriptor it happened on.
    int Error() const { return FError; }
    int FailedFd() const { return FFailedFd; }

private:
    void PrintLine(int fd, std::string_view line);
    void Draw();
    void Write(int fd, std::string_view bytes);

    const ScreenOutputs FOutputs;
    const std::function<bool()> FInterrupted;
    StatusLine FStatus;
    bool FStatusKnown = false;
    bool FStatusDrawn = false;
    std::size_t FColumns = 0;
    std::size_t FDrawnWidth = 0;
    int FError = 0;
    int FFailedFd = -1;
};

} // namespace pulmetra
