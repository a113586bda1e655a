// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/ElapsedText.h"

namespace pulmetra {

std::string ElapsedText(std::int64_t elapsedMs) {
    const bool negative = elapsedMs < 0;
    // In unsigned arithmetic so that the most negative span has a size too.
    const std::uint64_t size = negative ? 0 - static_cast<std::uint64_t>(elapsedMs)
                                        : static_cast<std::uint64_t>(elapsedMs);
    // Written from the right without printf, which was most of the cost of
    // replaying millions of short samples.
    char text[32];
    char* start = text + sizeof text;
    const auto digits = [&start](std::uint64_t value, int minDigits) {
        do {
            *--start = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (--minDigits > 0 || value > 0);
    };
    digits(size % 1'000, 3);
    *--start = '.';
    digits(size / 1'000 % 60, 2);
    *--start = ':';
    digits(size / 60'000 % 60, 2);
    *--start = ':';
    digits(size / 3'600'000, 2);
    if (negative) {
        *--start = '-';
    }
    return {start, text + sizeof text};
}

} // namespace pulmetra
