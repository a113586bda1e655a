// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/EchoedText.h"
#include "capture/ExitStatus.h"
#include "midi/MidiListener.h"
#include "platform/EnvironmentLocale.h"
#include "platform/StandardStreams.h"
#include "replay/ReplayCommand.h"
#include "terminal/posix/TerminalFrontEnd.h"
#include "ui/CommandLine.h"
#include "ui/RunWindow.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace pulmetra {
namespace {

// A lost write is a failure, not a quiet success.
ExitStatus PrintOut(const std::string& text, const char* what) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
        std::fprintf(stderr, "pulmetra: cannot write the %s: %s\n", what, std::strerror(errno));
        return ExitStatus::Failure;
    }
    return ExitStatus::Success;
}

// Without a display, a terminal stands in for the window where there is one.
int RunWindowOrTerminal(int& argc, char* argv[], MidiListener& midi) {
    const DisplayCheckResult display = CheckSystemDisplay();
    if (!display.problem) {
        return RunWindow(argc, argv, display, &midi);
    }
    if (TerminalsAvailable()) {
        std::fprintf(stderr, "pulmetra: %s; tapping in this terminal instead\n",
                     display.problem->c_str());
        return RunTerminalFrontEnd(&midi);
    }
    std::fprintf(stderr, "pulmetra: %s\n", NoDisplayMessage(*display.problem).c_str());
    return ExitCode(ExitStatus::BadUsage);
}

// An input asked for by name that is not there is a mistake worth a line;
// no MIDI at all otherwise is as good as none asked for.
bool MidiAsAsked(const MidiSelection& selection, const MidiListener& midi) {
    if (selection.mode != MidiSelection::Mode::Named || !midi.Inputs().empty()) {
        return true;
    }
    if (!midi.System()) {
        std::fprintf(stderr,
                     "pulmetra: --midi=%s: no MIDI system here (no JACK server, no ALSA "
                     "sequencer)\n",
                     EchoedText(selection.name).c_str());
    } else {
        std::fprintf(stderr, "pulmetra: --midi=%s: no %s MIDI input has that in its name\n",
                     EchoedText(selection.name).c_str(), MidiSystemName(*midi.System()).c_str());
    }
    return false;
}

} // namespace

int Main(int argc, char* argv[]) {
    // Before anything opens a file that could land on a closed 0, 1 or 2.
    GuardStandardDescriptors();
    QCoreApplication::setApplicationName(QStringLiteral("pulmetra"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PULMETRA_VERSION));

    const CommandLine command = ParseCommandLine(ArgumentsFromBytes(argc, argv));
    switch (command.mode) {
    case CommandLine::Mode::Help:
        return ExitCode(PrintOut(command.text, "help"));
    case CommandLine::Mode::Version:
        return ExitCode(PrintOut(command.text, "version"));
    case CommandLine::Mode::Error:
        std::fprintf(stderr, "pulmetra: %s\nTry 'pulmetra --help' for more information.\n",
                     command.text.c_str());
        return ExitCode(ExitStatus::BadUsage);
    case CommandLine::Mode::Replay: {
        const ExitStatus status =
            RunReplayCommand(command.replayPath, command.format, EnvironmentDecimalSeparator(),
                             StandardOutput(), std::cerr);
        // Straight out, everything written: the exit handlers of the window's
        // libraries, which a replay never uses, would touch some 2 MB of
        // their pages and take the replay past its memory budget.
        std::fflush(nullptr);
        std::_Exit(ExitCode(status));
    }
    case CommandLine::Mode::Terminal:
    case CommandLine::Mode::Window:
        break;
    }
    MidiListener midi(command.midi);
    if (!MidiAsAsked(command.midi, midi)) {
        return ExitCode(ExitStatus::BadUsage);
    }
    if (command.mode == CommandLine::Mode::Terminal) {
        return RunTerminalFrontEnd(&midi);
    }
    return RunWindowOrTerminal(argc, argv, midi);
}

} // namespace pulmetra

int main(int argc, char* argv[]) {
    return pulmetra::Main(argc, argv);
}
