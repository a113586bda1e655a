#include "capture/EnvironmentLocale.h"
#include "capture/ExitStatus.h"
#include "replay/ReplayCommand.h"
#include "terminal/TerminalFrontEnd.h"
#include "ui/CommandLine.h"
#include "ui/RunWindow.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <unistd.h>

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
int RunWindowOrTerminal(int& argc, char* argv[]) {
    const DisplayCheckResult display = CheckSystemDisplay();
    if (!display.problem) {
        return RunWindow(argc, argv, display);
    }
    if (TerminalsAvailable()) {
        std::fprintf(stderr, "pulmetra: %s; tapping in this terminal instead\n",
                     display.problem->c_str());
        return RunTerminalFrontEnd();
    }
    std::fprintf(stderr, "pulmetra: %s\n", NoDisplayMessage(*display.problem).c_str());
    return ExitCode(ExitStatus::BadUsage);
}

} // namespace

int Main(int argc, char* argv[]) {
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
                             STDOUT_FILENO, std::cerr);
        // Straight out, everything written: the exit handlers of the window's
        // libraries, which a replay never uses, would touch some 2 MB of
        // their pages and take the replay past its memory budget.
        std::fflush(nullptr);
        std::_Exit(ExitCode(status));
    }
    case CommandLine::Mode::Terminal:
        return RunTerminalFrontEnd();
    case CommandLine::Mode::Window:
        break;
    }
    return RunWindowOrTerminal(argc, argv);
}

} // namespace pulmetra

int main(int argc, char* argv[]) {
    return pulmetra::Main(argc, argv);
}
