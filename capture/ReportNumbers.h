#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Nearest integer, a half going to the even neighbour; saturates outside
// the 32-bit range instead of overflowing.
std::int32_t RoundHalfEvenToInt32(double value);

// printf's "%3.2f", with the given decimal separator in place of the point.
std::string FormatFixed2(double value, std::string_view decimalSeparator);

// (deviation × 100) div tact, truncating toward zero, in 64 bits so that a
// day-long uneven sample cannot overflow; none for a zero tact.
std::optional<std::int64_t> DeviationPercentage(std::int32_t deviationMs, std::int32_t tactMs);
