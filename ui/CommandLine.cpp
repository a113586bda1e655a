#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>

CommandLine ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Measure a tempo by tapping: press Tick (or T) on each beat.\n"
                       "Without options, opens the window."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption replayOption(
        QStringLiteral("replay"),
        QStringLiteral("Replay the time stamps in <file> (one count of ms per line, - for standard "
                       "input) and print the reports."),
        QStringLiteral("file"));
    parser.addOption(replayOption);

    CommandLine command;
    if (!parser.parse(arguments)) {
        command.mode = CommandLine::Mode::Error;
        command.text = parser.errorText();
    } else if (parser.isSet(helpOption)) {
        command.mode = CommandLine::Mode::Help;
        // Without an application object Qt cannot name the program itself.
        command.text = parser.helpText().replace(QStringLiteral("<executable_name>"),
                                                 QStringLiteral("pulmetra"));
    } else if (parser.isSet(versionOption)) {
        command.mode = CommandLine::Mode::Version;
        command.text = QCoreApplication::applicationName() + QLatin1Char(' ') +
                       QCoreApplication::applicationVersion() + QLatin1Char('\n');
    } else if (!parser.positionalArguments().isEmpty()) {
        command.mode = CommandLine::Mode::Error;
        command.text = QStringLiteral("unexpected argument '%1'")
                           .arg(parser.positionalArguments().constFirst());
    } else if (parser.isSet(replayOption)) {
        command.mode = CommandLine::Mode::Replay;
        command.replayPath = parser.value(replayOption);
    }
    return command;
}
