// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace pulmetra {

// What paces the engine's timer poll: a file descriptor that becomes readable
// when a poll is due.
class PollSource {
public:
    virtual ~PollSource() = default;

    // -1 once the source has ended.
    virtual int Fd() const = 0;
    // After Fd() became readable: how many polls to run now.
    virtual int TakeDuePolls() = 0;
};

} // namespace pulmetra
