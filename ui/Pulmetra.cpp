#include "capture/EnvironmentLocale.h"
#include "midi/MidiListener.h"
#include "replay/ReplayCommand.h"
#include "terminal/TerminalFrontEnd.h"
#include "ui/CommandLine.h"
#include "ui/RunWindow.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <iostream>

namespace pulmetra {
namespace {

constexpr int kUsageError = 2;

QStringList ArgumentsFrom(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

void Print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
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
    return kUsageError;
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
                     selection.name.c_str());
    } else {
        std::fprintf(stderr, "pulmetra: --midi=%s: no %s MIDI input has that in its name\n",
                     selection.name.c_str(), MidiSystemName(*midi.System()).c_str());
    }
    return false;
}

} // namespace

int Main(int argc, char* argv[]) {
    QCoreApplication::setApplicationName(QStringLiteral("pulmetra"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PULMETRA_VERSION));

    const CommandLine command = ParseCommandLine(ArgumentsFrom(argc, argv));
    switch (command.mode) {
    case CommandLine::Mode::Help:
    case CommandLine::Mode::Version:
        Print(stdout, command.text);
        return 0;
    case CommandLine::Mode::Error:
        Print(stderr, QStringLiteral("pulmetra: %1\nTry 'pulmetra --help' for more information.\n")
                          .arg(command.text));
        return kUsageError;
    case CommandLine::Mode::Replay:
        return RunReplayCommand(command.replayPath.toLocal8Bit().toStdString(),
                                EnvironmentDecimalSeparator(), std::cout, std::cerr);
    case CommandLine::Mode::Terminal:
    case CommandLine::Mode::Window:
        break;
    }
    MidiListener midi(command.midi);
    if (!MidiAsAsked(command.midi, midi)) {
        return kUsageError;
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
