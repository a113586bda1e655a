// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/ReportFormat.h"
#include "midi/MidiSelection.h"

#include <QStringList>
#include <string>

namespace pulmetra {

// What the program was asked to do.
struct CommandLine {
    enum class Mode { Window, Replay, Terminal, Help, Version, Error };

    Mode mode = Mode::Window;
    std::string replayPath; // Replay: the file byte for byte, "-" for standard input
    ReportFormat format = ReportFormat::Text;
    std::string text;   // Help, Version: what to print; Error: the message, safe to echo
    MidiSelection midi; // Window, Terminal: the MIDI inputs to tap from
};

// The arguments with each byte as one character (Latin-1), so that Qt's
// parser can read the options while any file name, whatever its encoding,
// comes back byte for byte.
QStringList ArgumentsFromBytes(int argc, const char* const argv[]);

// Reads the arguments (program name first, as ArgumentsFromBytes gives
// them) without needing an application object, so that the replay and
// terminal paths never touch a display.
CommandLine ParseCommandLine(const QStringList& arguments);

} // namespace pulmetra
