// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/EchoFilter.h"

#include <algorithm>

namespace pulmetra {

bool EchoFilter::IsEcho(int input, std::span<const std::uint8_t> message, std::int64_t pressTime) {
    // The echo's thread may have stamped it a little before the original's.
    if (FLast && FLast->input != input &&
        std::equal(FLast->message.begin(), FLast->message.end(), message.begin(), message.end()) &&
        pressTime - FLast->time <= kWindowMs && FLast->time - pressTime <= kWindowMs) {
        return true;
    }
    FLast = Tap{input, {message.begin(), message.end()}, pressTime};
    return false;
}

} // namespace pulmetra
