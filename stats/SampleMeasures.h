// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>

namespace pulmetra {

// The tempo and evenness of a finished sample of two or more ticks, as its
// report states them.
struct SampleMeasures {
    std::int64_t lengthMs = 0;
    std::size_t tickCount = 0;
    double bpm = 0.0;
    std::int32_t tactMs = 0;
    std::int32_t squareDeviationMs = 0;
    std::int32_t linearDeviationMs = 0;
    std::int32_t absoluteDeviationMs = 0;
    // Of the tact; none when the tact rounds to 0 ms.
    std::optional<std::int64_t> squarePercent;
    std::optional<std::int64_t> linearPercent;
    std::optional<std::int64_t> absolutePercent;

    friend bool operator==(const SampleMeasures&, const SampleMeasures&) = default;
};

// Nearest integer, a half going to the even neighbour; saturates outside
// the 32-bit range instead of overflowing.
std::int32_t RoundHalfEvenToInt32(double value);

// (deviation × 100) div tact, truncating toward zero, in 64 bits so that a
// day-long uneven sample cannot overflow; none for a zero tact.
std::optional<std::int64_t> DeviationPercentage(std::int32_t deviationMs, std::int32_t tactMs);

template <class Times>
concept TimeStamps = std::ranges::forward_range<Times> &&
    std::convertible_to<std::ranges::range_reference_t<Times>, std::int64_t>;

namespace detail {

// The exact difference for any sample a clock can produce; wraps instead of
// overflowing for one that spans more than the 64-bit range.
constexpr std::int64_t WrappingDifference(std::int64_t later, std::int64_t earlier) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(later) -
                                     static_cast<std::uint64_t>(earlier));
}

SampleMeasures MeasuresFromSums(std::int64_t lengthMs, std::size_t tickCount, double tact,
                                double sumSquares, double sumMagnitudes, double sumSigned);

} // namespace detail

// Measures a sample from its time stamps in the order taken, each read
// through the projection. None (a single stroke) when there are fewer than
// two, or the last is not later than the first. Takes any container so that
// the engine's tick list is read in place.
template <class Ticks, class Projection = std::identity>
std::optional<SampleMeasures> MeasureSample(const Ticks& ticks, Projection timeOf = {}) {
    const auto time = [&timeOf](const auto& tick) -> std::int64_t {
        return std::invoke(timeOf, tick);
    };
    auto tick = std::begin(ticks);
    const auto end = std::end(ticks);
    if (tick == end) {
        return std::nullopt;
    }
    const std::int64_t first = time(*tick);
    std::int64_t last = first;
    std::size_t count = 0;
    for (auto it = tick; it != end; ++it, ++count) {
        last = time(*it);
    }
    if (count < 2 || last <= first) {
        return std::nullopt;
    }
    const std::int64_t length = detail::WrappingDifference(last, first);
    const auto intervals = static_cast<double>(count - 1);
    const double tact = static_cast<double>(length) / intervals;

    double sumSquares = 0.0;
    double sumMagnitudes = 0.0;
    double sumSigned = 0.0;
    std::size_t i = 1;
    for (++tick; tick != end; ++tick, ++i) {
        const double deviation =
            static_cast<double>(detail::WrappingDifference(time(*tick), first)) -
            static_cast<double>(i) * tact;
        sumSquares += deviation * deviation;
        sumMagnitudes += std::sqrt(deviation * deviation);
        sumSigned += deviation;
    }
    return detail::MeasuresFromSums(length, count, tact, sumSquares, sumMagnitudes, sumSigned);
}

} // namespace pulmetra
