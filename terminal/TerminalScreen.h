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
    bool colour = false;
};

// Report lines to standard output. The status line goes beside them when
// standard output is a terminal, to standard error when only that one is
// (so that reports redirected to a file stay clean of it), and nowhere
// otherwise. Colour only on a terminal, and not when NO_COLOR is set to
// anything but the empty string.
ScreenOutputs StandardScreenOutputs();

// A StatusScreen on file descriptors. Write failures are kept, not thrown:
// the loop looks at Failed() after each event and ends the session.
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

    bool Failed() const { return FError != 0; }
    int Error() const { return FError; }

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
    int FError = 0;
};

} // namespace pulmetra
