// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "capture/ExitStatus.h"
#include "export/ReportFormat.h"
#include "platform/FileIo.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

namespace pulmetra {

// Finds the onsets of a sound file: calls onset with each, in ms from the
// file's start, in order, until it returns false; returns why the file could
// not be read, in a few words without its name.
using OnsetReader =
    std::function<std::optional<std::string>(const std::function<bool(std::int64_t ms)>& onset)>;

// `--onsets PATH`: the onsets that read finds, as taps through the replay:
// each sample's report in format as soon as the onsets show that it has
// ended, or with no format the onsets themselves as replay input, one count
// of ms per line. A file that cannot be read is one error line naming it
// after what was written, and BadUsage; a file without onsets says so on err
// and is a Success; an output that cannot be written, or memory that runs
// out, Failure.
ExitStatus RunOnsetsCommand(const std::string& path, std::optional<ReportFormat> format,
                            const std::string& decimalSeparator, SystemFile out, std::ostream& err,
                            const OnsetReader& read);

} // namespace pulmetra
