// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "capture/ExitStatus.h"
#include "export/ReportFormat.h"
#include "platform/FileIo.h"

#include <iosfwd>
#include <string>

namespace pulmetra {

// `--replay PATH` ("-" for standard input): replays the recorded time stamps
// and writes each sample's report to out as soon as the input shows that
// the sample has ended. The path is used byte for byte. On a fault, one error
// line goes to err after the reports already written; the sample in progress
// is not reported. Bad input is BadUsage; an output that cannot be written,
// or memory that runs out, Failure.
ExitStatus RunReplayCommand(const std::string& path, ReportFormat format,
                            const std::string& decimalSeparator, SystemFile out, std::ostream& err);

} // namespace pulmetra
