// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal/posix/TapPipe.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace pulmetra {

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

void TapPipe::Push(std::int64_t pressTime) const {
    // Writes this small to a pipe are whole or nothing, so the reader never
    // sees a torn time stamp.
    ssize_t written = 0;
    do {
        written = write(FWriteFd, &pressTime, sizeof pressTime);
    } while (written < 0 && errno == EINTR);
}

std::vector<std::int64_t> TapPipe::Take() const {
    std::vector<std::int64_t> times;
    std::int64_t buffer[64];
    ssize_t count = 0;
    while ((count = read(FReadFd, buffer, sizeof buffer)) > 0 || (count < 0 && errno == EINTR)) {
        for (ssize_t i = 0; i < count / static_cast<ssize_t>(sizeof(std::int64_t)); ++i) {
            times.push_back(buffer[i]);
        }
    }
    return times;
}

} // namespace pulmetra
