// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal/TerminalScreen.h"

#include <string>

namespace pulmetra {

TerminalScreen::TerminalScreen(ScreenOutput& output) : FOutput(output) {
    UpdateWidth();
}

TerminalScreen::~TerminalScreen() {
    EndStatusLine();
}

void TerminalScreen::ShowStatus(const StatusLine& status) {
    // An equal status is skipped only while it is still on screen. After PrintLine has erased it,
    // the same status is drawn again, which is how the line comes back.
    if (FStatusDrawn && status == FStatus) {
        return;
    }
    FStatus = status;
    FStatusKnown = true;
    Draw();
}

void TerminalScreen::PrintReportLine(std::string_view line) {
    PrintLine(ScreenOutput::Stream::Reports, line);
}

void TerminalScreen::PrintNotice(std::string_view line) {
    if (FOutput.HasStatus()) {
        PrintLine(ScreenOutput::Stream::Status, line);
    }
}

void TerminalScreen::UpdateWidth() {
    // The width is kept until the next call, so after a resize this must run before Redraw.
    FColumns = FOutput.StatusColumns();
}

void TerminalScreen::EndStatusLine() {
    // Does nothing when no line is drawn, so calling it again, as the destructor may, adds no
    // empty line.
    if (FStatusDrawn) {
        FStatusDrawn = false;
        FOutput.SetStatusLineOpen(false);
        FOutput.Write(ScreenOutput::Stream::Status, "\n");
    }
}

void TerminalScreen::Redraw() {
    Draw();
}

void TerminalScreen::PrintLine(ScreenOutput::Stream stream, std::string_view line) {
    std::string bytes;
    // Report lines that go elsewhere, such as to a file, leave the status line standing and still
    // marked as drawn.
    if (FStatusDrawn && (stream == ScreenOutput::Stream::Status || FOutput.ReportsBesideStatus())) {
        // The status line gives way and comes back below at the next event.
        bytes = EraseStatusLine(FOutput.Style(), FDrawnWidth);
        FStatusDrawn = false;
        FOutput.SetStatusLineOpen(false);
    }
    bytes += line;
    bytes += '\n';
    FOutput.Write(stream, bytes);
}

void TerminalScreen::Draw() {
    // Before the first ShowStatus there is nothing to draw, so an early Redraw writes nothing.
    if (!FOutput.HasStatus() || !FStatusKnown) {
        return;
    }
    // When no line is drawn the cursor is on a fresh line, so there is no previous width to blank
    // out.
    const RenderedLine line =
        RenderStatusLine(FStatus, FOutput.Style(), FColumns, FStatusDrawn ? FDrawnWidth : 0);
    // Before the write: a signal may come the moment it is done.
    FOutput.SetStatusLineOpen(true);
    FOutput.Write(ScreenOutput::Stream::Status, line.bytes);
    FDrawnWidth = line.width;
    FStatusDrawn = true;
}

} // namespace pulmetra
