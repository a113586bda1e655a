// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/ReportFormat.h"
#include "outputs/TempoOutputKind.h"
#include "sources/TapSourceKind.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pulmetra {

// What the program was asked to do.
struct CommandLine {
    enum class Mode { Window, Replay, Onsets, Terminal, Help, Version, Error };

    Mode mode = Mode::Window;
    std::string replayPath; // Replay: the file byte for byte, "-" for standard input
    std::string onsetsPath; // Onsets: the sound file byte for byte
    ReportFormat format = ReportFormat::Text;
    bool stamps = false; // Onsets: the onsets themselves instead of reports
    // Onsets: the detector's threshold, from --sensitivity.
    std::optional<double> onsetThreshold;
    std::optional<std::string> chartFolder; // Replay: --chart's folder, byte for byte
    std::string text; // Help, Version: what to print; Error: the message, safe to echo
    // Window, Terminal: each tap source's option value, in the order of the
    // kinds given; none where the option was not given.
    std::vector<std::optional<std::string>> sourceValues;
    // Window, Terminal: each tempo output's option value, as the sources'.
    std::vector<std::optional<std::string>> outputValues;
    // Window, Terminal: what every output is told besides (--meter, ...).
    TempoOutputSettings outputSettings;
};

// Reads the arguments (without the program's name), each byte for byte.
CommandLine ParseCommandLine(std::span<const std::string> arguments,
                             std::span<const TapSourceKind* const> sources,
                             std::span<const TempoOutputKind* const> outputs = {});

} // namespace pulmetra
