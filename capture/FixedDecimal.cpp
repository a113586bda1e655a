// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/FixedDecimal.h"

#include <charconv>
#include <iterator>

namespace pulmetra {

std::string FormatFixed(double value, int decimals, std::string_view decimalSeparator,
                        std::size_t minWidth) {
    // Large enough for any double in fixed notation with a few decimals.
    char digits[400];
    const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), value,
                                            std::chars_format::fixed, decimals);
    std::string text(digits, error == std::errc{} ? end : digits);
    if (const auto point = text.find('.'); point != std::string::npos) {
        text.replace(point, 1, decimalSeparator);
    }
    if (text.size() < minWidth) {
        text.insert(0, minWidth - text.size(), ' ');
    }
    return text;
}

} // namespace pulmetra
