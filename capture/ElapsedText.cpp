#include "capture/ElapsedText.h"

#include <cinttypes>
#include <cstdio>

namespace pulmetra {

std::string ElapsedText(std::int64_t elapsedMs) {
    const bool negative = elapsedMs < 0;
    // In unsigned arithmetic so that the most negative span has a size too.
    const std::uint64_t size = negative ? 0 - static_cast<std::uint64_t>(elapsedMs)
                                        : static_cast<std::uint64_t>(elapsedMs);
    const std::uint64_t hours = size / 3'600'000;
    const std::uint64_t minutes = size / 60'000 % 60;
    const std::uint64_t seconds = size / 1'000 % 60;
    const std::uint64_t milliseconds = size % 1'000;
    char text[64];
    std::snprintf(text, sizeof text, "%s%.2" PRIu64 ":%.2" PRIu64 ":%.2" PRIu64 ".%.3" PRIu64,
                  negative ? "-" : "", hours, minutes, seconds, milliseconds);
    return text;
}

} // namespace pulmetra
