// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/CommandLine.h"

#include "capture/EchoedText.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace pulmetra {

namespace {

// Reads the program's options with Qt's parser and returns one CommandLine that says what to run.
// Arguments arrive with one character per byte, and Bytes turns them back into those bytes, so
// file and input names survive whatever their encoding; this is exact only for characters up to
// U+00FF, which is what ArgumentsFromBytes produces. ParseCommandLine declares the options and
// then walks a chain of checks in which the first match decides the mode. Wrong input comes back
// as the Error mode with a message; nothing is printed here and the program is not ended.
std::string Bytes(const QString& argument) {
    return argument.toLatin1().toStdString();
}

} // namespace

QStringList ArgumentsFromBytes(int argc, const char* const argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        // The two UTF-8 bytes C3 A9 become the two characters U+00C3 and U+00A9, not one "é";
        // Bytes later gives back C3 A9. Decoding as UTF-8 here would lose bytes that are not valid
        // in it.
        arguments << QString::fromLatin1(argv[i]);
    }
    return arguments;
}

CommandLine ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Measure a tempo by tapping: press Tick (or T) on each beat.\n"
        "Without options, opens the window (X11 or Wayland); where no display can be\n"
        "opened, taps in the terminal instead. In the window, Ctrl+S or the report\n"
        "area's context menu saves the reports to a text file.\n"
        "Exit status: 0 done; 1 the program failed (output lost, out of memory);\n"
        "2 wrong options, bad replay input or no display."));
    // Not addHelpOption(): its --help-all would list Qt's own options, which
    // this program does not take.
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Displays help on commandline options."));
    parser.addOption(helpOption);
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption replayOption(
        QStringLiteral("replay"),
        QStringLiteral("Replay the time stamps in <file> (one count of ms per line, - for standard "
                       "input) and print each report as soon as its sample ends. A bad line stops "
                       "it with an error after the reports so far; the sample in progress is not "
                       "reported."),
        QStringLiteral("file"));
    parser.addOption(replayOption);
    // With the default, value() gives "text" when the option is absent, while isSet() stays false.
    // So --replay alone writes text, and the check for --format without --replay reacts only to an
    // option really given.
    const QCommandLineOption formatOption(
        QStringLiteral("format"),
        QStringLiteral("With --replay: write the reports as <format>: text (as the window shows "
                       "them; the default), csv (one row per sample, the column single_stroke is 1 "
                       "for a single stroke) or json (JSON Lines, one object per sample)."),
        QStringLiteral("format"), QStringLiteral("text"));
    parser.addOption(formatOption);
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

    // Starts in Window mode with the text format. Without options no branch below matches, and it
    // is returned as it is.
    CommandLine command;
    // parse() reports failure by its result, where process() would print and exit by itself. The
    // order of the branches matters: an unknown option is an error even beside --help, while
    // --help wins over --version and over the conflicts checked further down, so --help --replay x
    // --terminal still shows the help.
    if (!parser.parse(arguments)) {
        command.mode = CommandLine::Mode::Error;
        // Qt quotes the offending argument as it was given.
        command.text = EchoedText(Bytes(parser.errorText()));
    } else if (parser.isSet(helpOption)) {
        command.mode = CommandLine::Mode::Help;
        // Without an application object Qt cannot name the program itself.
        command.text = parser.helpText()
                           .replace(QStringLiteral("<executable_name>"), QStringLiteral("pulmetra"))
                           .toStdString();
    } else if (parser.isSet(versionOption)) {
        command.mode = CommandLine::Mode::Version;
        // Both are static in Qt and need no application object; the line shows what was set before
        // this call.
        command.text = (QCoreApplication::applicationName() + QLatin1Char(' ') +
                        QCoreApplication::applicationVersion() + QLatin1Char('\n'))
                           .toStdString();
    } else if (!parser.positionalArguments().isEmpty()) {
        // No positional arguments are taken, and the first one is named: in "--replay a b", a is
        // the option's value and b is refused.
        command.mode = CommandLine::Mode::Error;
        command.text = "unexpected argument '" +
                       EchoedText(Bytes(parser.positionalArguments().constFirst())) + "'";
    } else if (parser.isSet(replayOption) && parser.isSet(terminalOption)) {
        command.mode = CommandLine::Mode::Error;
        command.text = "--replay and --terminal cannot be used together";
    } else if (parser.isSet(formatOption) && !parser.isSet(replayOption)) {
        command.mode = CommandLine::Mode::Error;
        command.text = "--format applies only to --replay";
    } else if (parser.isSet(midiOption) && parser.value(midiOption).isEmpty()) {
        // Reached when the option is given with nothing in it, as in --midi "". Leaving the option
        // out is no error and keeps the default selection.
        command.mode = CommandLine::Mode::Error;
        command.text = "--midi takes off or a part of an input's name";
    } else if (parser.isSet(replayOption)) {
        const std::string formatName = Bytes(parser.value(formatOption));
        const std::optional<ReportFormat> format = ReportFormatNamed(formatName);
        // The early return leaves replayPath and midi at their defaults. The name is checked only
        // here, as --format without --replay has been refused already.
        if (!format) {
            command.mode = CommandLine::Mode::Error;
            command.text = "unknown format '" + EchoedText(formatName) + "' (text, csv or json)";
            return command;
        }
        command.mode = CommandLine::Mode::Replay;
        command.replayPath = Bytes(parser.value(replayOption));
        command.format = *format;
    } else if (parser.isSet(terminalOption)) {
        command.mode = CommandLine::Mode::Terminal;
    }
    // Outside the chain, because the selection goes with the window as well as the terminal, and
    // the window has no branch of its own. In both modes the value cannot be empty here, since the
    // chain has refused that.
    if (parser.isSet(midiOption)) {
        const QString value = parser.value(midiOption);
        // Only "off" in lower case turns MIDI off; "Off" is passed on as part of a name.
        command.midi = value == QLatin1String("off")
                           ? MidiSelection{MidiSelection::Mode::Off, {}}
                           : MidiSelection{MidiSelection::Mode::Named, Bytes(value)};
    }
    return command;
}

} // namespace pulmetra
