/*
 * Independent, stateless helpers that round, format and relate numbers; each settles its edge
 * cases, such as NaN or a zero divisor, in its result.
 */
#include "ReportNumbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

std::int32_t RoundHalfEvenToInt32(double value) {
    const double below = std::floor(value);
    const double fraction = value - below;
    double rounded = below;
    // On a tie an odd floor moves up: 2.5 gives 2, 3.5 gives 4. For -2.5 fmod(-3, 2) is -1, hence
    // the test against 0.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0)) {
        rounded = below + 1.0;
    }
    constexpr double kMin = std::numeric_limits<std::int32_t>::min();
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    // NaN would pass through the clamp, and casting it to an integer is undefined.
    if (std::isnan(rounded)) {
        return 0;
    }
    return static_cast<std::int32_t>(std::clamp(rounded, kMin, kMax));
}

std::string FormatFixed2(double value, std::string_view decimalSeparator) {
    // Large enough for any double in fixed notation with two decimals.
    char digits[400];
    const auto [end, error] =
        std::to_chars(std::begin(digits), std::end(digits), value, std::chars_format::fixed, 2);
    // A failed conversion leaves the text empty, so three spaces come back.
    std::string text(digits, error == std::errc{} ? end : digits);
    if (const auto point = text.find('.'); point != std::string::npos) {
        text.replace(point, 1, decimalSeparator);
    }
    constexpr std::size_t kMinWidth = 3;
    if (text.size() < kMinWidth) {
        text.insert(0, kMinWidth - text.size(), ' ');
    }
    return text;
}

std::optional<std::int64_t> DeviationPercentage(std::int32_t deviationMs, std::int32_t tactMs) {
    if (tactMs == 0) {
        return std::nullopt;
    }
    // For example, -7 against 200 gives -700 / 200 = -3.
    return std::int64_t{deviationMs} * 100 / tactMs;
}
