// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "terminal/posix/PollSource.h"

#include <chrono>

namespace pulmetra {

// Polls every interval on the monotonic clock, as the window's timer does:
// expiries missed while the process was stopped or busy make one poll, not a
// burst.
class IntervalTimer final : public PollSource {
public:
    explicit IntervalTimer(std::chrono::milliseconds interval); // throws std::system_error
    ~IntervalTimer() override;

    IntervalTimer(const IntervalTimer&) = delete;
    IntervalTimer& operator=(const IntervalTimer&) = delete;

    int Fd() const override { return FFd; }
    int TakeDuePolls() override;

private:
    int FFd = -1;
};

} // namespace pulmetra
