// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal/posix/TapPipe.h"

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <system_error>
#include <unistd.h>

namespace pulmetra {

namespace {

// Stands for a change of inputs: no tap is taken 292 million years before
// 1601.
constexpr std::int64_t kInputsChanged = std::numeric_limits<std::int64_t>::min();

} // namespace

TapPipe::TapPipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot make the tap pipe");
    }
    FReadFd = fds[0];
    FWriteFd = fds[1];
}

TapPipe::~TapPipe() {
    close(FReadFd);
    close(FWriteFd);
}

void TapPipe::PushInputsChanged() const {
    Push(kInputsChanged);
}

void TapPipe::Push(std::int64_t pressTime) const {
    // Writes this small to a pipe are whole or nothing, so the reader never
    // sees a torn time stamp.
    ssize_t written = 0;
    do {
        written = write(FWriteFd, &pressTime, sizeof pressTime);
    } while (written < 0 && errno == EINTR);
}

TapPipe::Taken TapPipe::Take() const {
    Taken taken;
    std::int64_t buffer[64];
    ssize_t count = 0;
    while ((count = read(FReadFd, buffer, sizeof buffer)) > 0 || (count < 0 && errno == EINTR)) {
        for (ssize_t i = 0; i < count / static_cast<ssize_t>(sizeof(std::int64_t)); ++i) {
            if (buffer[i] == kInputsChanged) {
                taken.inputsChanged = true;
            } else {
                taken.pressTimes.push_back(buffer[i]);
            }
        }
    }
    return taken;
}

} // namespace pulmetra
