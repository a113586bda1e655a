#include "CommandLine.h"
#include "DecimalSeparator.h"
#include "ReplayCommand.h"
#include "RunWindow.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <iostream>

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

} // namespace

int main(int argc, char* argv[]) {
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
    case CommandLine::Mode::Window:
        return RunWindow(argc, argv);
    case CommandLine::Mode::Terminal:
        break;
    }
    Print(stderr, QStringLiteral("pulmetra: the window is not built yet; use --replay\n"));
    return kUsageError;
}
