// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/OnsetsCommand.h"

#include "capture/EchoedText.h"
#include "replay/Replay.h"
#include "replay/ReportOutput.h"
#include "replay/ReportStream.h"

#include <array>
#include <charconv>
#include <new>
#include <ostream>

namespace pulmetra {

namespace {

// Turns the onsets that a reader callback finds into output: the bare numbers, or reports made by
// a Replay that feeds a ReportStream. ReadOnsets passes the reader a callback, counts the calls
// and keeps the reader's error. RunOnsetsCommand then flushes the shared ReportOutput before it
// looks at that result, so a failed write outranks a reader's error.
struct OnsetsRead {
    std::uint64_t onsets = 0;
    std::optional<std::string> error;
};

OnsetsRead ReadOnsets(std::optional<ReportFormat> format, const std::string& decimalSeparator,
                      ReportOutput& output, const OnsetReader& read) {
    OnsetsRead result;
    if (!format) {
        result.error = read([&](std::int64_t ms) {
            std::array<char, 24> digits{};
            // Cannot run out of room: an int64 takes at most 20 characters with its sign, and 23
            // are offered. The last one is held back for the line end, so 1500 goes out as the
            // five characters "1500\n".
            auto* const end = std::to_chars(digits.begin(), digits.end() - 1, ms).ptr;
            *end = '\n';
            output.Append(std::string_view(digits.data(), end + 1 - digits.data()));
            ++result.onsets;
            // False asks the reader to stop, since nothing after a failed write would be kept.
            return !output.Failed();
        });
        return result;
    }
    ReportStream stream(*format, output);
    Replay replay(stream, &stream, decimalSeparator);
    result.error = read([&](std::int64_t ms) {
        replay.Tap(ms);
        ++result.onsets;
        return !output.Failed();
    });
    // After a reader's error the sample in progress stays open and gets no report, as its
    // remaining onsets are unknown.
    if (!result.error && !output.Failed()) {
        replay.Finish();
        stream.InputEnded();
    }
    return result;
}

} // namespace

ExitStatus RunOnsetsCommand(const std::string& path, std::optional<ReportFormat> format,
                            const std::string& decimalSeparator, SystemFile out, std::ostream& err,
                            const OnsetReader& read) {
    const std::string name = EchoedText(path);
    ReportOutput output(out);
    OnsetsRead result;
    try {
        result = ReadOnsets(format, decimalSeparator, output, read);
    } catch (const std::bad_alloc&) {
        // The result is ignored, as the status is Failure either way.
        output.Flush();
        err << "pulmetra: " << name << ": out of memory\n";
        return ExitStatus::Failure;
    }
    // What was found before any fault goes out first.
    if (!output.Flush()) {
        err << "pulmetra: cannot write the report: " << output.Error().message() << '\n';
        return ExitStatus::Failure;
    }
    if (result.error) {
        err << "pulmetra: " << name << ": " << EchoedText(*result.error) << '\n';
        return ExitStatus::BadUsage;
    }
    if (result.onsets == 0) {
        err << "pulmetra: " << name << ": no onset found\n";
    }
    return ExitStatus::Success;
}

} // namespace pulmetra
