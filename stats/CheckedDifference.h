// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <limits>
#include <optional>

namespace pulmetra {

// a - b, or none where that does not fit in 64 bits.
constexpr std::optional<std::int64_t> CheckedDifference(std::int64_t a, std::int64_t b) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    // Taking away a negative b can only pass the top, a positive one only
    // the bottom; the bound moved by b stays in range either way.
    if (b < 0 ? a > kMax + b : a < kMin + b) {
        return std::nullopt;
    }
    return a - b;
}

} // namespace pulmetra
