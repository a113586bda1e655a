// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal/posix/SignalPipe.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace pulmetra {

namespace {

// The handler writes each caught signal's number as one byte to a nonblocking pipe, and Take()
// reads them back in ordinary code. It reaches the pipe through gWriteFd, so the constructor sets
// that before installing handlers, and Release() restores the old handlers before closing the
// pipe. Stop signals also set a flag that can be checked without draining the pipe.
volatile std::sig_atomic_t gWriteFd = -1;
volatile std::sig_atomic_t gStopRequested = 0;

bool IsStopSignal(int signal) {
    return signal == SIGINT || signal == SIGTERM || signal == SIGHUP || signal == SIGQUIT;
}

extern "C" void WriteSignal(int signal) {
    const int savedErrno = errno;
    if (IsStopSignal(signal)) {
        // Set apart from the pipe, so a stop request is remembered even when its byte is dropped.
        gStopRequested = 1;
    }
    const auto byte = static_cast<unsigned char>(signal);
    // A full pipe already wakes the loop; the signal is then dropped.
    [[maybe_unused]] const ssize_t written = write(gWriteFd, &byte, 1);
    errno = savedErrno;
}

[[noreturn]] void ThrowErrno(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

} // namespace

SignalPipe::SignalPipe(std::initializer_list<int> signals) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        ThrowErrno("cannot make the signal pipe");
    }
    FReadFd = fds[0];
    FWriteFd = fds[1];
    gWriteFd = FWriteFd;
    gStopRequested = 0;

    struct sigaction action {};
    action.sa_handler = WriteSignal;
    sigfillset(&action.sa_mask);
    // No SA_RESTART: a write blocked on a stalled terminal must return.
    action.sa_flags = 0;
    for (const int signal : signals) {
        Saved saved{signal, {}};
        if (sigaction(signal, &action, &saved.action) != 0) {
            const int error = errno;
            // The destructor does not run when the constructor throws, so the handlers installed
            // so far are undone here.
            Release();
            throw std::system_error(error, std::generic_category(), "cannot catch a signal");
        }
        FSaved.push_back(saved);
    }
}

SignalPipe::~SignalPipe() {
    Release();
}

void SignalPipe::Release() {
    for (const Saved& saved : FSaved) {
        sigaction(saved.signal, &saved.action, nullptr);
    }
    FSaved.clear();
    gWriteFd = -1;
    close(FReadFd);
    close(FWriteFd);
    FReadFd = FWriteFd = -1;
}

std::vector<int> SignalPipe::Take() const {
    std::vector<int> caught;
    unsigned char bytes[64];
    ssize_t count = 0;
    // Reads until the pipe is empty. After EINTR count is -1, so the inner loop does nothing and
    // the read is tried again.
    while ((count = read(FReadFd, bytes, sizeof bytes)) > 0 || (count < 0 && errno == EINTR)) {
        for (ssize_t i = 0; i < count; ++i) {
            caught.push_back(bytes[i]);
        }
    }
    return caught;
}

bool SignalPipe::StopRequested() {
    return gStopRequested != 0;
}

} // namespace pulmetra
