// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/TimeStampParser.h"

#include "capture/EchoedText.h"
#include "capture/TapCapture.h"
#include "stats/CheckedDifference.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace pulmetra {

namespace {

// Room above the last time stamp for the polls that end its sample.
constexpr std::int64_t kClosingPollRoom = TapCapture::kMaxGapMs + 2 * TapCapture::kPollIntervalMs;
constexpr std::int64_t kLatestTime = std::numeric_limits<std::int64_t>::max() - kClosingPollRoom;
constexpr std::size_t kQuotedTextLimit = 40;
// Editors on Windows start a UTF-8 file with one.
constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";

bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The text as it can safely go into a one-line message.
std::string Quoted(std::string_view text) {
    return "\"" + EchoedText(text, kQuotedTextLimit) + "\"";
}

} // namespace

ParsedLine TimeStampParser::AddLine(std::string_view line) {
    ++FLineNumber;
    if (FLineNumber == 1 && line.starts_with(kByteOrderMark)) {
        line.remove_prefix(kByteOrderMark.size());
    }
    const std::string_view text = Trimmed(line);
    if (text.empty() || text.front() == '#') {
        return {};
    }
    if (text == kSampleMark) {
        FMarked = true;
        return {{}, {}, true};
    }
    const bool hasSign = text.front() == '+' || text.front() == '-';
    const std::string_view digits = text.substr(hasSign ? 1 : 0);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), IsDigit)) {
        return {{}, InputFault{FLineNumber, "not a time stamp in ms: " + Quoted(text)}};
    }
    // from_chars takes a minus sign but no plus.
    const std::string_view number = text.front() == '+' ? digits : text;
    std::int64_t timeStamp = 0;
    if (std::from_chars(number.data(), number.data() + number.size(), timeStamp).ec !=
        std::errc{}) {
        return {{}, InputFault{FLineNumber, "time stamp out of range"}};
    }
    if (auto problem = CheckTimeStamp(timeStamp)) {
        return {{}, InputFault{FLineNumber, std::move(*problem)}};
    }
    if (!FFirst) {
        FFirst = timeStamp;
    }
    FLast = timeStamp;
    return {timeStamp, {}};
}

std::optional<std::string> TimeStampParser::CheckTimeStamp(std::int64_t timeStamp) const {
    if (FMarked) {
        // Only the room for the clock that ends a sample at its mark.
        if (timeStamp > kLatestTime) {
            return "time stamp out of range";
        }
        return std::nullopt;
    }
    if (FLast && timeStamp < *FLast) {
        return "time stamp goes backwards";
    }
    const std::optional<std::int64_t> sinceFirst =
        FFirst ? CheckedDifference(timeStamp, *FFirst) : std::optional<std::int64_t>(0);
    if (timeStamp > kLatestTime || !sinceFirst || *sinceFirst > kLatestTime) {
        return "time stamp out of range";
    }
    return std::nullopt;
}

} // namespace pulmetra
