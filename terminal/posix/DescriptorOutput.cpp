// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal/posix/DescriptorOutput.h"

#include "platform/StandardStreams.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <poll.h>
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
    // poll also returns 1 for an error or a hang-up, so POLLOUT itself is tested. A poll cut short
    // by a signal counts as not writable.
    return poll(&output, 1, timeoutMs) == 1 && (output.revents & POLLOUT) != 0;
}

} // namespace

ScreenOutputs StandardScreenOutputs() {
    ScreenOutputs outputs;
    outputs.reportFd = StandardOutput();
    // Standard output is preferred for the status line; standard error serves when the reports are
    // redirected.
    if (IsTerminal(StandardOutput())) {
        outputs.statusFd = StandardOutput();
    } else if (IsTerminal(StandardError())) {
        outputs.statusFd = StandardError();
    }
    outputs.style = StatusLineStyle(std::getenv("TERM"), std::getenv("NO_COLOR"));
    return outputs;
}

DescriptorOutput::DescriptorOutput(ScreenOutputs outputs, std::function<bool()> interrupted)
    : FOutputs(outputs), FInterrupted(std::move(interrupted)) {}

std::size_t DescriptorOutput::StatusColumns() const {
    winsize size{};
    const bool known = FOutputs.statusFd >= 0 && ioctl(FOutputs.statusFd, TIOCGWINSZ, &size) == 0;
    return known ? size.ws_col : 0;
}

void DescriptorOutput::SetStatusLineOpen(bool open) {
    // Keeping the descriptor itself, not a flag beside it, lets the signal handler learn
    // everything from one read of a sig_atomic_t.
    gOpenLineFd = open ? FOutputs.statusFd : -1;
}

void DescriptorOutput::EndStatusLineOnSignal() {
    const int fd = gOpenLineFd;
    // The zero timeout keeps a stalled terminal from holding up the handler; poll and write are
    // both allowed in one.
    if (fd >= 0 && WaitWritable(fd, 0)) {
        [[maybe_unused]] const ssize_t written = write(fd, "\n", 1);
    }
}

void DescriptorOutput::Write(Stream stream, std::string_view bytes) {
    const int fd = stream == Stream::Status ? FOutputs.statusFd : FOutputs.reportFd;
    // After a failure, writes to that descriptor are dropped without a word, while the other
    // stream goes on if it has its own descriptor.
    if (FError != 0 && fd == FFailedFd) {
        return;
    }
    // A write may take only part of the bytes: of 10 with 4 written, the next round sends the
    // other 6. An interrupted write also comes back here, so FInterrupted is asked again before
    // another try.
    while (!bytes.empty()) {
        // Once the user has asked to stop, a stalled terminal must not hold
        // the program up.
        if (FInterrupted && FInterrupted() && !WaitWritable(fd, 0)) {
            // What is left of the bytes is dropped, and this is not recorded as an error.
            return;
        }
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // Someone else made the terminal non-blocking.
            WaitWritable(fd, -1);
        } else if (errno != EINTR) {
            // Only the first failure is kept, with its descriptor.
            if (FError == 0) {
                FError = errno;
                FFailedFd = fd;
            }
            return;
        }
    }
}

} // namespace pulmetra
