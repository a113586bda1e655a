// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal/posix/IntervalTimer.h"

#include <cerrno>
#include <cstdint>
#include <sys/timerfd.h>
#include <system_error>
#include <unistd.h>

namespace pulmetra {

namespace {

// Paces polls with a kernel timer whose descriptor becomes readable when the interval has passed.
// Reading it collects the expiry count and makes it unreadable until the next expiry.
timespec ToTimespec(std::chrono::milliseconds span) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span);
    // 1250 ms becomes 1 s and 250,000,000 ns; the nanosecond part must stay below one second.
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(span - seconds);
    return timespec{static_cast<time_t>(seconds.count()), static_cast<long>(nanoseconds.count())};
}

} // namespace

IntervalTimer::IntervalTimer(std::chrono::milliseconds interval)
    : FFd(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK)) {
    if (FFd < 0) {
        throw std::system_error(errno, std::generic_category(), "cannot make the poll timer");
    }
    const itimerspec period{ToTimespec(interval), ToTimespec(interval)};
    if (timerfd_settime(FFd, 0, &period, nullptr) != 0) {
        const int error = errno;
        close(FFd);
        throw std::system_error(error, std::generic_category(), "cannot start the poll timer");
    }
}

IntervalTimer::~IntervalTimer() {
    close(FFd);
}

int IntervalTimer::TakeDuePolls() {
    std::uint64_t expiries = 0;
    const ssize_t got = read(FFd, &expiries, sizeof expiries);
    // Five missed expiries read as 5 and still give 1. With nothing due, the nonblocking read
    // fails at once and gives 0.
    return got == static_cast<ssize_t>(sizeof expiries) && expiries > 0 ? 1 : 0;
}

} // namespace pulmetra
