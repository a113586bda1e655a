// SPDX-License-Identifier: GPL-3.0-or-later
#include "outputs/Meter.h"

#include <charconv>

namespace pulmetra {

namespace {

// Parses a time signature by splitting it at the first slash and reading each side as a whole
// number that must use up its text, so "3/4/4" and "3/" yield none.
std::optional<std::int32_t> WholeNumber(std::string_view text) {
    std::int32_t value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<Meter> ParseMeter(std::string_view text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<std::int32_t> beats = WholeNumber(text.substr(0, slash));
    const std::optional<std::int32_t> note = WholeNumber(text.substr(slash + 1));
    // A power of two shares no bit with the number below it: 8 & 7 is 0, while 6 & 5 is 4 and
    // refused.
    if (!beats || !note || *beats < 1 || *beats > Meter::kMostBeats || *note < 1 || *note > 32 ||
        (*note & (*note - 1)) != 0) {
        return std::nullopt;
    }
    return Meter{*beats, *note};
}

} // namespace pulmetra
