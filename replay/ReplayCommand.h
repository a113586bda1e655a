// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "capture/ExitStatus.h"
#include "export/ReportFormat.h"
#include "platform/FileIo.h"

#include <iosfwd>
#include <optional>
#include <string>

namespace pulmetra {

// `--replay PATH` ("-" for standard input): replays the recorded time stamps
// and writes each sample's report to out as soon as the input shows that
// the sample has ended. The path is used byte for byte. On a fault, one error
// line goes to err after the reports already written; the sample in progress
// is not reported. Bad input is BadUsage; an output that cannot be written,
// or memory that runs out, Failure. With a chart folder, each sample's
// chart goes there too; a chart that cannot be written is a Failure.
ExitStatus RunReplayCommand(const std::string& path, ReportFormat format,
                            const std::string& decimalSeparator, SystemFile out, std::ostream& err,
                            const std::optional<std::string>& chartFolder = std::nullopt);

} // namespace pulmetra
