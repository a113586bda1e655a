// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the replay input reader and, when every line
// parses, runs the capture engine on the time stamps and sample marks as the
// replay does, checking the engine's invariants after every tick command and
// poll.

#include "capture/ElapsedText.h"
#include "capture/TapCapture.h"
#include "replay/Replay.h"
#include "replay/TimeStampParser.h"
#include "tests/support/FakeClock.h"
#include "tests/support/RecordingDisplay.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pulmetra {

namespace {

// Larger inputs only make the runs slower, not the coverage better.
constexpr std::size_t kMaxInput = 4096;
constexpr std::int64_t kPollInterval = TapCapture::kPollIntervalMs;

void Require(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view kSpace = " \t\n\v\f\r";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// An independent reading of an accepted line: an optional sign and digits
// only, converted by strtoll, which must not find it out of range.
std::int64_t ReferenceTimeStamp(std::string_view text) {
    const bool hasSign = text.front() == '+' || text.front() == '-';
    const std::string_view digits = text.substr(hasSign ? 1 : 0);
    Require(!digits.empty() &&
            std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }));
    const std::string copy(text);
    errno = 0;
    const long long value = std::strtoll(copy.c_str(), nullptr, 10);
    Require(errno == 0);
    return value;
}

// Splits the bytes into lines as the replay command's reader does, feeding
// each line to the parser and keeping its time stamps and marks; false at
// the first fault.
bool Parse(std::string_view bytes, TimeStampParser& parser, std::vector<ReplayEntry>& entries) {
    std::size_t lineNumber = 0;
    bool marked = false;
    std::optional<std::int64_t> last;
    while (!bytes.empty()) {
        const auto end = bytes.find('\n');
        const std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        ++lineNumber;

        const ParsedLine parsed = parser.AddLine(line);
        if (const auto& fault = parsed.fault) {
            // The fault becomes one line of an error message, with no
            // control character in it.
            Require(!parsed.timeStamp && fault->line == lineNumber && !fault->message.empty());
            Require(std::none_of(fault->message.begin(), fault->message.end(), [](char c) {
                return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
            }));
            return false;
        }
        // A byte-order mark opening the input is not part of its first line.
        constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";
        const std::string_view text = Trimmed(lineNumber == 1 && line.starts_with(kByteOrderMark)
                                                  ? line.substr(kByteOrderMark.size())
                                                  : line);
        if (text.empty() || text.front() == '#') {
            Require(!parsed.timeStamp && !parsed.sampleMark);
            continue;
        }
        if (text == "@sample") {
            Require(!parsed.timeStamp && parsed.sampleMark);
            marked = true;
            entries.emplace_back(SampleMark{});
            continue;
        }
        Require(!parsed.sampleMark);
        Require(parsed.timeStamp && *parsed.timeStamp == ReferenceTimeStamp(text));
        // In order until the first mark; after it any order, with room above
        // each for the clock that ends its sample.
        Require(marked || !last || *last <= *parsed.timeStamp);
        Require(*parsed.timeStamp <= std::numeric_limits<std::int64_t>::max() -
                                         TapCapture::kMaxGapMs - 2 * kPollInterval);
        last = parsed.timeStamp;
        entries.emplace_back(*parsed.timeStamp);
    }
    return true;
}

// The engine on a simulated clock, checked after every call.
class CheckedEngine {
public:
    CheckedEngine() {
        // Report lines come only from a poll that ends a sample, once it has ended.
        display.CheckEachLine(
            [this](std::string_view /*line*/) { Require(reportAllowed && !engine.Capturing()); });
    }

    void Tick(std::int64_t time) {
        clock.Set(time);
        const bool wasCapturing = engine.Capturing();
        const std::size_t ticksBefore = engine.Ticks().size();
        const std::size_t linesBefore = display.Lines().size();
        const std::string timerBefore = display.TimerText();
        engine.TickCommand();
        CheckState();
        Require(engine.Capturing() && engine.LastTick()->FTime == time);
        Require(engine.Ticks().size() == (wasCapturing ? ticksBefore + 1 : 1));
        Require(display.TicksText() == std::to_string(engine.Ticks().size()));
        Require(display.Colour() == DisplayColour::Green);
        Require(display.Lines().size() == linesBefore && display.TimerText() == timerBefore);
    }

    void Poll(std::int64_t time) {
        clock.Set(time);
        const bool wasCapturing = engine.Capturing();
        const std::size_t linesBefore = display.Lines().size();
        const std::string timerBefore = display.TimerText();
        reportAllowed = wasCapturing;
        engine.TimerPoll();
        reportAllowed = false;
        CheckState();
        if (!wasCapturing) {
            Require(!engine.Capturing() && display.Lines().size() == linesBefore &&
                    display.TimerText() == timerBefore);
            return;
        }
        const std::int64_t first = engine.FirstTick()->FTime;
        const std::int64_t last = engine.LastTick()->FTime;
        const bool overLimit =
            time - last > TapCapture::kMaxGapMs || time - first > TapCapture::kMaxSpanMs;
        // The poll before this one saw both limits kept, or a tick came after it.
        Require(time - last <= TapCapture::kMaxGapMs + kPollInterval &&
                time - first <= TapCapture::kMaxSpanMs + kPollInterval);
        if (engine.Capturing()) {
            Require(!overLimit && display.Lines().size() == linesBefore);
            Require(display.TimerText() == ElapsedText(time - first));
            return;
        }
        Require(overLimit && display.Colour() == DisplayColour::WindowText);
        Require(display.TimerText() == ElapsedText(last - first));
        CheckReport(std::span(display.Lines()).subspan(linesBefore), first, last);
    }

    // Ends the sample at a mark, whatever its gap or span: a poll past the
    // gap limit after its last tick.
    void EndAtMark() {
        if (!engine.Capturing()) {
            return;
        }
        const std::int64_t first = engine.FirstTick()->FTime;
        const std::int64_t last = engine.LastTick()->FTime;
        const std::size_t linesBefore = display.Lines().size();
        clock.Set(last + TapCapture::kMaxGapMs + 1);
        reportAllowed = true;
        engine.TimerPoll();
        reportAllowed = false;
        CheckState();
        Require(!engine.Capturing() && display.Colour() == DisplayColour::WindowText);
        const std::span<const std::string> report = std::span(display.Lines()).subspan(linesBefore);
        Require(report.size() == 2 || report.size() == 9);
        Require(report[0].empty());
        const std::size_t count = engine.Ticks().size();
        if (report.size() == 2) {
            Require(report[1] == "Single stroke sample, ignoring.");
            Require(count == 1 || last <= first);
            return;
        }
        // Any two stamps after a mark: their distance as the engine wraps it.
        const auto length = static_cast<std::int64_t>(static_cast<std::uint64_t>(last) -
                                                      static_cast<std::uint64_t>(first));
        Require(report[2] == "Length: " + std::to_string(length) + " ms");
        Require(report[3] == "Tick count: " + std::to_string(count));
    }

    void CheckState() const {
        const TickList& ticks = engine.Ticks();
        if (ticks.empty()) {
            Require(engine.FirstTick() == nullptr && engine.LastTick() == nullptr);
            Require(!engine.Capturing());
        } else {
            Require(engine.FirstTick() == &ticks.front() && engine.LastTick() == &ticks.back());
        }
    }

    void CheckReport(std::span<const std::string> report, std::int64_t first,
                     std::int64_t last) const {
        Require(report.size() == 2 || report.size() == 9);
        Require(report[0].empty());
        const std::size_t count = engine.Ticks().size();
        if (report.size() == 2) {
            Require(report[1] == "Single stroke sample, ignoring.");
            Require(count == 1 || last <= first);
            return;
        }
        Require(report[2] == "Length: " + std::to_string(last - first) + " ms");
        Require(report[3] == "Tick count: " + std::to_string(count));
    }

    FakeClock clock{0};
    // Events are not needed: the checks read the display's state.
    RecordingDisplay display{RecordingDisplay::Events::Dropped};
    bool reportAllowed = false;
    TapCapture engine{display, clock.Source(), "."};
};

std::vector<std::string> DriveMarked(CheckedEngine& checked, std::span<const ReplayEntry> entries) {
    for (const ReplayEntry& entry : entries) {
        if (const auto* time = std::get_if<std::int64_t>(&entry)) {
            checked.Tick(*time);
        } else {
            checked.EndAtMark();
        }
    }
    checked.EndAtMark();
    return checked.display.Lines();
}

// Ticks at the time stamps, polls every interval after the first one (a
// tick before a poll of the same ms), polls after the last tick until its
// sample has ended; idle stretches are skipped once an idle poll has been
// seen to do nothing. From the first mark on, no polls: each mark, and the
// end, ends the sample in progress.
std::vector<std::string> DriveEngine(std::span<const ReplayEntry> entries) {
    CheckedEngine checked;
    std::vector<std::int64_t> timeStamps;
    std::size_t next = 0;
    for (; next < entries.size() && std::holds_alternative<std::int64_t>(entries[next]); ++next) {
        timeStamps.push_back(std::get<std::int64_t>(entries[next]));
    }
    if (timeStamps.empty()) {
        return DriveMarked(checked, entries.subspan(next));
    }
    const std::int64_t start = timeStamps.front();
    std::int64_t pollIndex = 1;
    const auto pollBefore = [&](std::int64_t offset) {
        while (pollIndex * kPollInterval < offset) {
            const bool idle = !checked.engine.Capturing();
            checked.Poll(start + pollIndex * kPollInterval);
            ++pollIndex;
            if (idle) {
                pollIndex = std::max(pollIndex, (offset + kPollInterval - 1) / kPollInterval);
                return;
            }
        }
    };
    for (const std::int64_t timeStamp : timeStamps) {
        pollBefore(timeStamp - start);
        checked.Tick(timeStamp);
    }
    if (next < entries.size()) {
        return DriveMarked(checked, entries.subspan(next));
    }
    while (checked.engine.Capturing()) {
        checked.Poll(start + pollIndex * kPollInterval);
        ++pollIndex;
    }
    return checked.display.Lines();
}

} // namespace

int FuzzOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxInput) {
        return 0;
    }
    TimeStampParser parser;
    std::vector<ReplayEntry> entries;
    if (!Parse(std::string_view(reinterpret_cast<const char*>(data), size), parser, entries)) {
        return 0;
    }
    const std::vector<std::string> replayed = ReplayReportLines(entries, ".");
    if (std::none_of(entries.begin(), entries.end(), [](const ReplayEntry& entry) {
            return std::holds_alternative<std::int64_t>(entry);
        })) {
        Require(replayed.empty());
        return 0;
    }
    Require(DriveEngine(entries) == replayed);
    return 0;
}

} // namespace pulmetra

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return pulmetra::FuzzOneInput(data, size);
}
