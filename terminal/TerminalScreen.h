// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "terminal/ScreenOutput.h"
#include "terminal/StatusLine.h"
#include "terminal/StatusScreen.h"

#include <cstddef>
#include <string_view>

namespace pulmetra {

// A StatusScreen on a terminal: the status line rewritten in place and cut
// to the terminal's width, and every other line printed above it, with the
// status line coming back below at the next event.
class TerminalScreen final : public StatusScreen {
public:
    // The output must outlive the screen.
    explicit TerminalScreen(ScreenOutput& output);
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

private:
    void PrintLine(ScreenOutput::Stream stream, std::string_view line);
    void Draw();

    ScreenOutput& FOutput;
    StatusLine FStatus;
    bool FStatusKnown = false;
    bool FStatusDrawn = false;
    std::size_t FColumns = 0;
    std::size_t FDrawnWidth = 0;
};

} // namespace pulmetra
