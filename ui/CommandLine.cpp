#include "ui/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace pulmetra {

CommandLine ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Measure a tempo by tapping: press Tick (or T) on each beat.\n"
        "Without options, opens the window (X11 or Wayland); where no display can be\n"
        "opened, taps in the terminal instead. In the window, Ctrl+S or the report\n"
        "area's context menu saves the reports to a text file."));
    // Not addHelpOption(): its --help-all would list Qt's own options, which
    // this program does not take.
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Displays help on commandline options."));
    parser.addOption(helpOption);
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption replayOption(
        QStringLiteral("replay"),
        QStringLiteral("Replay the time stamps in <file> (one count of ms per line, - for standard "
                       "input) and print the reports."),
        QStringLiteral("file"));
    parser.addOption(replayOption);
    const QCommandLineOption terminalOption(
        QStringLiteral("terminal"),
        QStringLiteral("Tap in this terminal instead of the window: t, T, Space or Enter ticks, "
                       "q, Esc, Ctrl-C or Ctrl-D quits."));
    parser.addOption(terminalOption);
    const QCommandLineOption midiOption(
        QStringLiteral("midi"),
        QStringLiteral("Tap from MIDI too (a Note On or the sustain pedal): off turns it off; a "
                       "<name> listens only on inputs whose name contains it, ignoring case. By "
                       "default, every input, those plugged in later, and an input of its own, "
                       "Pulmetra."),
        QStringLiteral("name"));
    parser.addOption(midiOption);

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
    } else if (parser.isSet(replayOption) && parser.isSet(terminalOption)) {
        command.mode = CommandLine::Mode::Error;
        command.text = QStringLiteral("--replay and --terminal cannot be used together");
    } else if (parser.isSet(midiOption) && parser.value(midiOption).isEmpty()) {
        command.mode = CommandLine::Mode::Error;
        command.text = QStringLiteral("--midi takes off or a part of an input's name");
    } else if (parser.isSet(replayOption)) {
        command.mode = CommandLine::Mode::Replay;
        command.replayPath = parser.value(replayOption);
    } else if (parser.isSet(terminalOption)) {
        command.mode = CommandLine::Mode::Terminal;
    }
    if (parser.isSet(midiOption)) {
        const QString value = parser.value(midiOption);
        command.midi = value == QLatin1String("off")
                           ? MidiSelection{MidiSelection::Mode::Off, {}}
                           : MidiSelection{MidiSelection::Mode::Named, value.toStdString()};
    }
    return command;
}

} // namespace pulmetra
