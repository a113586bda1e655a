// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stats/CheckedDifference.h"

#include <cstdint>
#include <limits>

namespace pulmetra {

// a - b, clamped to the 64-bit range: a clock that jumps across the whole
// range must not overflow the limit tests.
constexpr std::int64_t SaturatingDifference(std::int64_t a, std::int64_t b) {
    if (const std::optional<std::int64_t> difference = CheckedDifference(a, b)) {
        return *difference;
    }
    return b < 0 ? std::numeric_limits<std::int64_t>::max()
                 : std::numeric_limits<std::int64_t>::min();
}

} // namespace pulmetra
