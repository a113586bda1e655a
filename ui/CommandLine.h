#pragma once

#include "midi/MidiSelection.h"

#include <QString>
#include <QStringList>

namespace pulmetra {

// What the program was asked to do.
struct CommandLine {
    enum class Mode { Window, Replay, Terminal, Help, Version, Error };

    Mode mode = Mode::Window;
    QString replayPath; // Replay: the file, "-" for standard input
    QString text;       // Help, Version: what to print; Error: the message
    MidiSelection midi; // Window, Terminal: the MIDI inputs to tap from
};

// Reads the arguments (program name first) without needing an application
// object, so that the replay and terminal paths never touch a display.
CommandLine ParseCommandLine(const QStringList& arguments);

} // namespace pulmetra
