// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal/TerminalScreen.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>

namespace pulmetra {

namespace {

// Where a status line stands unfinished, for EndStatusLineOnSignal.
volatile std::sig_atomic_t gOpenLineFd = -1;

// Whether fd takes more output within timeoutMs (-1: however long).
bool WaitWritable(int fd, int timeoutMs) {
    pollfd output{fd, POLLOUT, 0};
    return poll(&output, 1, timeoutMs) == 1 && (output.revents & POLLOUT) != 0;
}

} // namespace

ScreenOutputs StandardScreenOutputs() {
    ScreenOutputs outputs;
    outputs.reportFd = STDOUT_FILENO;
    if (isatty(STDOUT_FILENO) == 1) {
        outputs.statusFd = STDOUT_FILENO;
    } else if (isatty(STDERR_FILENO) == 1) {
        outputs.statusFd = STDERR_FILENO;
    }
    outputs.style = StatusLineStyle(std::getenv("TERM"), std::getenv("NO_COLOR"));
    return outputs;
}

TerminalScreen::TerminalScreen(ScreenOutputs outputs, std::function<bool()> interrupted)
    : FOutputs(outputs), FInterrupted(std::move(interrupted)) {
    UpdateWidth();
}

TerminalScreen::~TerminalScreen() {
    EndStatusLine();
}

void TerminalScreen::ShowStatus(const StatusLine& status) {
    if (FStatusDrawn && status == FStatus) {
        return;
    }
    FStatus = status;
    FStatusKnown = true;
    Draw();
}

void TerminalScreen::PrintReportLine(std::string_view line) {
    PrintLine(FOutputs.reportFd, line);
}

void TerminalScreen::PrintNotice(std::string_view line) {
    if (FOutputs.statusFd >= 0) {
        PrintLine(FOutputs.statusFd, line);
    }
}

void TerminalScreen::UpdateWidth() {
    winsize size{};
    const bool known = FOutputs.statusFd >= 0 && ioctl(FOutputs.statusFd, TIOCGWINSZ, &size) == 0;
    FColumns = known ? size.ws_col : 0;
}

void TerminalScreen::EndStatusLine() {
    if (FStatusDrawn) {
        FStatusDrawn = false;
        gOpenLineFd = -1;
        Write(FOutputs.statusFd, "\n");
    }
}

void TerminalScreen::EndStatusLineOnSignal() {
    const int fd = gOpenLineFd;
    if (fd >= 0 && WaitWritable(fd, 0)) {
        [[maybe_unused]] const ssize_t written = write(fd, "\n", 1);
    }
}

void TerminalScreen::Redraw() {
    Draw();
}

void TerminalScreen::PrintLine(int fd, std::string_view line) {
    std::string bytes;
    if (FStatusDrawn && fd == FOutputs.statusFd) {
        // The status line gives way and comes back below at the next event.
        bytes = EraseStatusLine(FOutputs.style, FDrawnWidth);
        FStatusDrawn = false;
        gOpenLineFd = -1;
    }
    bytes += line;
    bytes += '\n';
    Write(fd, bytes);
}

void TerminalScreen::Draw() {
    if (FOutputs.statusFd < 0 || !FStatusKnown) {
        return;
    }
    const RenderedLine line =
        RenderStatusLine(FStatus, FOutputs.style, FColumns, FStatusDrawn ? FDrawnWidth : 0);
    // Before the write: a signal may come the moment it is done.
    gOpenLineFd = FOutputs.statusFd;
    Write(FOutputs.statusFd, line.bytes);
    FDrawnWidth = line.width;
    FStatusDrawn = true;
}

void TerminalScreen::Write(int fd, std::string_view bytes) {
    if (FError != 0 && fd == FFailedFd) {
        return;
    }
    while (!bytes.empty()) {
        // Once the user has asked to stop, a stalled terminal must not hold
        // the program up.
        if (FInterrupted && FInterrupted() && !WaitWritable(fd, 0)) {
            return;
        }
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // Someone else made the terminal non-blocking.
            WaitWritable(fd, -1);
        } else if (errno != EINTR) {
            if (FError == 0) {
                FError = errno;
                FFailedFd = fd;
            }
            return;
        }
    }
}

} // namespace pulmetra
