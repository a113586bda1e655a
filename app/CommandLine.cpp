// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include "app/HelpText.h"
#include "capture/EchoedText.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <string_view>

namespace pulmetra {

namespace {

// Turns the program's arguments into a CommandLine, or into one whose mode is Error and whose text
// says what is wrong. ParseCommandLine registers the fixed options and one for each tap source and
// tempo output with CLI11, passes the arguments through Prepare, parses them, and sorts what the
// parser did not take with SortLeftovers. It then checks which options go together before it reads
// their values, so the first problem in that order is the one reported. Help builds its list from
// the same kinds, and a new fixed option has to be added in both places.
constexpr std::string_view kDescription =
    "Measure a tempo by tapping: press Tick (or T) on each beat.\n"
    "Without options, opens the window (X11 or Wayland); where no display can be\n"
    "opened, taps in the terminal instead. In the window, Ctrl+S or the report\n"
    "area's context menu saves the reports to a file (text, CSV, JSON or a CSV\n"
    "row per tap), and Ctrl+Shift+S the taps themselves, for --replay; Show Chart\n"
    "there opens a chart of a sample, which follows the taps live.\n"
    "Exit status: 0 done; 1 the program failed (output lost, out of memory);\n"
    "2 wrong options, bad replay input or no display.";

// The option texts hold no line breaks because HelpText wraps them into their column. The
// description above is printed as it stands, so its lines are broken by hand.
constexpr std::string_view kReplayHelp =
    "Replay the time stamps in <file> (one count of ms per line, - for standard input) and "
    "print each report as soon as its sample ends. A bad line stops it with an error after "
    "the reports so far; the sample in progress is not reported. A line @sample (in files "
    "saved with Save Taps) starts a sample: from the first one on, samples end only there.";
constexpr std::string_view kFormatHelp =
    "With --replay or --onsets: write the reports as <format>: text (as the window shows them; "
    "the default), csv (one row per sample, the column single_stroke is 1 for a single stroke), "
    "json (JSON Lines, one object per sample, with its taps) or taps (one CSV row per tap: its "
    "interval, its deviation from the grid fitted through its sample, and whether it looks "
    "doubled or missed); with --onsets also stamps (the onsets as replay input).";
constexpr std::string_view kOnsetsHelp =
    "Find where each sound starts in the sound file <file> (WAV, FLAC, Ogg, AIFF, ...) and "
    "replay those onsets as taps, as --replay does; with --format=stamps, print them instead, "
    "one count of ms per line.";
// The range is repeated here in words; ThresholdFor holds the bounds that are enforced, so change
// them together.
constexpr std::string_view kSensitivityHelp =
    "With --onsets: how readily a sound counts as an onset, from 1 to 99 (default 70); higher "
    "finds softer hits, and more false ones in noise.";
constexpr std::string_view kChartHelp =
    "With --replay: also draw each sample's chart (deviations from the fitted grid, "
    "intervals, doubled and missed taps) as an SVG file in <dir>: sample-0001.svg and on. "
    "The folder is made where missing; each file is replaced only once complete.";
constexpr std::string_view kTerminalHelp =
    "Tap in this terminal instead of the window: t, T, Space or Enter ticks, q, Esc, Ctrl-C or "
    "Ctrl-D quits.";

constexpr std::string_view kMeterHelp =
    "With the outputs that count bars: the bar, as <beats>/<note> (default 4/4): 3/4, 6/8, 7/8.";
constexpr std::string_view kClickBarsHelp =
    "With --click: how many bars it clicks after each sample, from 1 to 999 (default 8).";
// The upper bound that ClickBars enforces and the error message prints. The help text above spells
// out 999 itself and has to follow a change here.
constexpr std::int32_t kMostClickBars = 999;

// "--name <value>", or "--name[=<value>]" where the value may be left out;
// "--name" alone for an option without a value name.
std::string OptionNames(std::string_view option, std::string_view valueName, bool valueOptional) {
    if (valueName.empty()) {
        return "--" + std::string(option);
    }
    const std::string value = "<" + std::string(valueName) + ">";
    // The bracketed form shows that such a value can only be joined with "=": Prepare never lets
    // the argument after the bare option become its value.
    return "--" + std::string(option) + (valueOptional ? "[=" + value + "]" : " " + value);
}

std::string Help(std::span<const TapSourceKind* const> sources,
                 std::span<const TempoOutputKind* const> outputs) {
    // HelpText prints the options in this order: the fixed ones, the sources, the outputs, then
    // the settings outputs share. The descriptions are views, so the texts they point to must last
    // until HelpText returns.
    std::vector<OptionHelp> options = {
        {"-h, --help", "Displays help on commandline options."},
        {"-v, --version", "Displays version information."},
        {"--replay <file>", kReplayHelp},
        {"--format <format>", kFormatHelp},
        {"--onsets <file>", kOnsetsHelp},
        {"--sensitivity <n>", kSensitivityHelp},
        {"--chart <dir>", kChartHelp},
        {"--terminal", kTerminalHelp},
    };
    for (const TapSourceKind* kind : sources) {
        options.push_back(
            {OptionNames(kind->option, kind->valueName, kind->valueOptional), kind->help});
    }
    for (const TempoOutputKind* kind : outputs) {
        options.push_back(
            {OptionNames(kind->option, kind->valueName, kind->valueOptional), kind->help});
    }
    // Lists a shared setting under the same condition as ParseCommandLine registers it, so the
    // help does not offer an option the parser would call unknown.
    if (std::ranges::any_of(outputs, [](const auto* kind) { return kind->usesMeter; })) {
        options.push_back({"--meter <meter>", kMeterHelp});
    }
    if (std::ranges::any_of(outputs, [](const auto* kind) { return kind->usesClickBars; })) {
        options.push_back({"--click-bars <bars>", kClickBarsHelp});
    }
    return HelpText(kDescription, options);
}

// The option named in a parser message that starts "--name: ..." or ends
// "... --name = value".
std::string OptionIn(const std::string& message) {
    // For "--chart: 1 required" the name starts at 0 and the colon is at 7, which gives "--chart".
    // A message without "--" gives an empty name.
    const std::size_t start = message.find("--");
    if (start == std::string::npos) {
        return {};
    }
    // A name that runs to the end of the message has no end mark; npos is then passed on as the
    // length, and substr takes the rest.
    const std::size_t end = message.find_first_of(": ", start);
    return message.substr(start, end == std::string::npos ? end : end - start);
}

// The messages users of this program have always seen, for what the parser
// found wrong.
std::string ParserMessage(const CLI::ParseError& error) {
    const std::string what = error.what();
    // The parser's errors are told apart by their class name as text. Kinds other than these two
    // keep the parser's own wording.
    if (error.get_name() == "ArgumentMismatch") {
        return "Missing value after '" + EchoedText(OptionIn(what)) + "'.";
    }
    if (error.get_name() == "ConversionError") {
        return "Unexpected value after '" + EchoedText(OptionIn(what)) + "'.";
    }
    return EchoedText(what);
}

// What the parser left over: options it does not know, and arguments.
struct Leftovers {
    std::vector<std::string> unknownOptions;
    std::vector<std::string> arguments;
};

// Goes through the leftovers in order, since a "--" changes how the items after it are read: from
// there on even "--foo" is an argument. The "--" itself is dropped.
Leftovers SortLeftovers(const std::vector<std::string>& remaining) {
    Leftovers leftovers;
    bool optionsEnded = false;
    for (const std::string& item : remaining) {
        // A lone "-" counts as an argument, not as an option without letters, and so does an empty
        // string.
        if (optionsEnded || item == "-" || !item.starts_with('-')) {
            leftovers.arguments.push_back(item);
        } else if (item == "--") {
            optionsEnded = true;
        } else if (item.starts_with("--")) {
            // For "--foo=bar" the "=" is at 5, so 3 characters from 2 on give "foo". Without "=",
            // npos - 2 is still far longer than the item, and substr stops at its end.
            leftovers.unknownOptions.push_back(item.substr(2, item.find('=') - 2));
        } else {
            // Single letters run together, as in -xy.
            for (const char letter : std::string_view(item).substr(1)) {
                leftovers.unknownOptions.emplace_back(1, letter);
            }
        }
    }
    return leftovers;
}

// Expects at least one name, without dashes, as SortLeftovers gives them; the caller checks for
// that. An unknown -xy thus reads "Unknown options: x, y."
std::string UnknownOptionsMessage(const std::vector<std::string>& names) {
    if (names.size() == 1) {
        return "Unknown option '" + EchoedText(names.front()) + "'.";
    }
    std::string list;
    for (const std::string& name : names) {
        list += (list.empty() ? "" : ", ") + EchoedText(name);
    }
    return "Unknown options: " + list + ".";
}

// The arguments as the parser takes them, or the message for a flag given a
// value. "--name=" gives an option an empty value, which the parser would
// take for a missing one: it goes over as a separate empty argument. So does
// an option whose value may be left out, given alone: the argument after it
// is never its value.
struct PreparedArguments {
    std::vector<std::string> arguments;
    std::optional<std::string> error;
};

// Rewrites only two forms, "--name=" and a bare option with an optional value, each into the name
// and an empty string. Other arguments pass through unchanged and in order, and from "--" on
// nothing is rewritten.
PreparedArguments Prepare(std::span<const std::string> arguments,
                          const std::vector<std::string>& valueOptions,
                          const std::vector<std::string>& optionalValues,
                          const std::vector<std::string>& flags) {
    PreparedArguments prepared;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        optionsEnded = optionsEnded || argument == "--";
        const std::size_t equals = argument.find('=');
        if (!optionsEnded && argument.starts_with("--") && equals != std::string::npos) {
            const std::string name = argument.substr(0, equals);
            // Flags are looked up first and with the value still attached to the argument, so
            // "--help=1" and "--help=" both end here. The short forms -h and -v do not start with
            // "--" and are left to the parser.
            if (std::ranges::find(flags, name) != flags.end()) {
                prepared.error = "Unexpected value after '" + EchoedText(name) + "'.";
                return prepared;
            }
            if (equals + 1 == argument.size() &&
                std::ranges::find(valueOptions, name) != valueOptions.end()) {
                prepared.arguments.push_back(name);
                prepared.arguments.emplace_back();
                continue;
            }
        }
        // Compares the whole argument, so "--name=5" does not match and keeps its value. Without
        // the added empty string, the parser would take the next argument as the value.
        if (!optionsEnded && std::ranges::find(optionalValues, argument) != optionalValues.end()) {
            prepared.arguments.push_back(argument);
            prepared.arguments.emplace_back();
            continue;
        }
        prepared.arguments.push_back(argument);
    }
    return prepared;
}

// The onsets themselves, as replay input: --onsets only.
constexpr std::string_view kStampsFormat = "stamps";

// The detector's threshold for a sensitivity from 1 to 99, as written:
// a hundredth of a step in sensitivity is a hundredth off the threshold.
std::optional<double> ThresholdFor(const std::string& sensitivity) {
    // Both ends are allowed: 1 gives a threshold of 0.99 and 99 gives 0.01, so a higher
    // sensitivity means a lower threshold. The usual 70 gives (100 - 70) / 100 = 0.3.
    constexpr double kLeast = 1;
    constexpr double kMost = 99;
    double value = 0;
    const char* const end = sensitivity.data() + sensitivity.size();
    // from_chars reads a point as the decimal separator whatever the locale. It stops at the first
    // character it cannot use, so stop must reach the end: "70%" is refused.
    const auto [stop, error] = std::from_chars(sensitivity.data(), end, value);
    // The bounds are written as negated comparisons because from_chars also accepts "nan", for
    // which every comparison is false; value < kLeast would let it through.
    if (sensitivity.empty() || error != std::errc() || stop != end || !(value >= kLeast) ||
        !(value <= kMost)) {
        return std::nullopt;
    }
    return (100 - value) / 100;
}

// "--a, --b and --c": the outputs that follow a setting.
std::string OptionsUsing(std::span<const TempoOutputKind* const> outputs,
                         bool TempoOutputKind::*uses) {
    std::vector<std::string> names;
    for (const TempoOutputKind* kind : outputs) {
        if (kind->*uses) {
            names.push_back("--" + std::string(kind->option));
        }
    }
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The last name is joined with "and", the ones between with a comma. With two names, i = 1
        // is already the last, which gives "--a and --b".
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    }
    return text;
}

std::optional<std::int32_t> ClickBars(const std::string& text) {
    std::int32_t bars = 0;
    const char* const end = text.data() + text.size();
    // Only a plain whole number passes: "8.5" leaves characters unread, "+8" is not accepted by
    // from_chars, and a number too large for 32 bits sets error.
    const auto [stop, error] = std::from_chars(text.data(), end, bars);
    if (text.empty() || error != std::errc() || stop != end || bars < 1 || bars > kMostClickBars) {
        return std::nullopt;
    }
    return bars;
}

CommandLine Error(std::string message) {
    CommandLine command;
    command.mode = CommandLine::Mode::Error;
    command.text = std::move(message);
    return command;
}

} // namespace

CommandLine ParseCommandLine(std::span<const std::string> arguments,
                             std::span<const TapSourceKind* const> sources,
                             std::span<const TempoOutputKind* const> outputs) {
    // The parser keeps references to the variables below and writes the values into them during
    // parse, so they must outlive that call.
    CLI::App parser;
    // Removes CLI11's own help flag, which would end the parse with an exception. -h is then a
    // plain flag, and the help text comes from Help.
    parser.set_help_flag();
    // What the parser does not know is collected in remaining() instead of raising an error, so
    // the messages for it can be made here.
    parser.allow_extras();
    bool help = false;
    bool version = false;
    bool terminal = false;
    std::string replayPath;
    // The default holds for a replay or onsets run without --format. Whether the option was given
    // has to be asked of count(), since the text alone does not tell.
    std::string formatName = "text";
    std::string onsetsPath;
    std::string thresholdText;
    std::string chartFolder;
    // An option given twice keeps its last value, so "--replay a --replay b" replays b. CLI11
    // would otherwise refuse the repetition.
    const auto takeLast = CLI::MultiOptionPolicy::TakeLast;
    parser.add_flag("-h,--help", help);
    parser.add_flag("-v,--version", version);
    // The option pointers are kept for count(), which tells an option given with an empty value
    // from one not given at all.
    const CLI::Option* replay =
        parser.add_option("--replay", replayPath)->multi_option_policy(takeLast);
    const CLI::Option* format =
        parser.add_option("--format", formatName)->multi_option_policy(takeLast);
    const CLI::Option* onsets =
        parser.add_option("--onsets", onsetsPath)->multi_option_policy(takeLast);
    const CLI::Option* threshold =
        parser.add_option("--sensitivity", thresholdText)->multi_option_policy(takeLast);
    const CLI::Option* chart =
        parser.add_option("--chart", chartFolder)->multi_option_policy(takeLast);
    parser.add_flag("--terminal", terminal);
    // Each option registered with a value must also be listed here, or Prepare would leave its
    // "--name=" form as it is.
    std::vector<std::string> valueOptions = {"--replay", "--format", "--onsets", "--sensitivity",
                                             "--chart"};
    std::vector<std::string> optionalValues;
    // A tap source's or a tempo output's option, as its kind has it.
    const auto addKind = [&](std::string_view option, bool valueOptional, std::string& value) {
        const std::string name = "--" + std::string(option);
        valueOptions.push_back(name);
        if (valueOptional) {
            optionalValues.push_back(name);
        }
        return parser.add_option(name, value)->multi_option_policy(takeLast);
    };
    // Sized in full before the loop because the parser holds a reference to each element; growing
    // the vector later would leave those references dangling.
    std::vector<std::string> sourceValues(sources.size());
    std::vector<const CLI::Option*> sourceOptions;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        sourceOptions.push_back(
            addKind(sources[i]->option, sources[i]->valueOptional, sourceValues[i]));
    }
    std::vector<std::string> outputValues(outputs.size());
    std::vector<const CLI::Option*> outputOptions;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        outputOptions.push_back(
            addKind(outputs[i]->option, outputs[i]->valueOptional, outputValues[i]));
    }
    // The settings the outputs share, where any output follows them.
    std::string meterText;
    std::string clickBarsText;
    // Stays null where no output follows the setting. The option is then not registered and is
    // reported as unknown if someone gives it.
    const CLI::Option* meter = nullptr;
    const CLI::Option* clickBars = nullptr;
    if (!OptionsUsing(outputs, &TempoOutputKind::usesMeter).empty()) {
        meter = parser.add_option("--meter", meterText)->multi_option_policy(takeLast);
        valueOptions.emplace_back("--meter");
    }
    if (!OptionsUsing(outputs, &TempoOutputKind::usesClickBars).empty()) {
        clickBars = parser.add_option("--click-bars", clickBarsText)->multi_option_policy(takeLast);
        valueOptions.emplace_back("--click-bars");
    }

    // Has to come after the last registration, when the lists of names are complete.
    PreparedArguments prepared =
        Prepare(arguments, valueOptions, optionalValues, {"--help", "--version", "--terminal"});
    if (prepared.error) {
        return Error(std::move(*prepared.error));
    }
    // The parser reads from the back.
    std::vector<std::string>& reversed = prepared.arguments;
    std::ranges::reverse(reversed);
    try {
        parser.parse(reversed);
    } catch (const CLI::ParseError& error) {
        return Error(ParserMessage(error));
    }
    const Leftovers leftovers = SortLeftovers(parser.remaining());
    // Comes before the help, so "--help --foo" reports the unknown option, while "--help foo"
    // still prints the help because stray arguments are checked later.
    if (!leftovers.unknownOptions.empty()) {
        return Error(UnknownOptionsMessage(leftovers.unknownOptions));
    }

    CommandLine command;
    if (help) {
        command.mode = CommandLine::Mode::Help;
        command.text = Help(sources, outputs);
        return command;
    }
    if (version) {
        command.mode = CommandLine::Mode::Version;
        command.text = "pulmetra " PULMETRA_VERSION "\n";
        return command;
    }
    if (!leftovers.arguments.empty()) {
        return Error("unexpected argument '" + EchoedText(leftovers.arguments.front()) + "'");
    }
    if (replay->count() > 0 && terminal) {
        return Error("--replay and --terminal cannot be used together");
    }
    // The check above has already refused --replay with --terminal, so at most one of them is set
    // here and the message names the right one.
    if (onsets->count() > 0 && (replay->count() > 0 || terminal)) {
        return Error(std::string("--onsets and ") + (terminal ? "--terminal" : "--replay") +
                     " cannot be used together");
    }
    if (format->count() > 0 && replay->count() == 0 && onsets->count() == 0) {
        return Error("--format applies only to --replay and --onsets");
    }
    if (threshold->count() > 0 && onsets->count() == 0) {
        return Error("--sensitivity applies only to --onsets");
    }
    if (chart->count() > 0 && replay->count() == 0) {
        return Error("--chart applies only to --replay");
    }
    // Adds one entry per source, empty where its option was not given, so that sourceValues[i]
    // keeps belonging to sources[i] for OpenTapSources. The outputs below are handled alike.
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (sourceOptions[i]->count() > 0) {
            if (auto problem = sources[i]->checkValue(sourceValues[i])) {
                return Error(std::move(*problem));
            }
            command.sourceValues.emplace_back(sourceValues[i]);
        } else {
            command.sourceValues.emplace_back();
        }
    }
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (outputOptions[i]->count() == 0) {
            command.outputValues.emplace_back();
            continue;
        }
        // Refused before the value is checked, so with --replay or --onsets the user learns that
        // the option does not apply, whatever its value.
        if (replay->count() > 0 || onsets->count() > 0) {
            return Error("--" + std::string(outputs[i]->option) +
                         " applies only to the window and --terminal");
        }
        if (auto problem = outputs[i]->checkValue(outputValues[i])) {
            return Error(std::move(*problem));
        }
        command.outputValues.emplace_back(outputValues[i]);
    }
    // A setting only where an output given follows it.
    const auto givenUsing = [&](bool TempoOutputKind::*uses) {
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            if (outputOptions[i]->count() > 0 && outputs[i]->*uses) {
                return true;
            }
        }
        return false;
    };
    if (meter != nullptr && meter->count() > 0) {
        if (!givenUsing(&TempoOutputKind::usesMeter)) {
            return Error("--meter applies only to " +
                         OptionsUsing(outputs, &TempoOutputKind::usesMeter));
        }
        const std::optional<Meter> parsed = ParseMeter(meterText);
        if (!parsed) {
            return Error("--meter takes <beats>/<note>, as 3/4 or 7/8, not '" +
                         EchoedText(meterText) + "'");
        }
        command.outputSettings.meter = *parsed;
    }
    if (clickBars != nullptr && clickBars->count() > 0) {
        if (!givenUsing(&TempoOutputKind::usesClickBars)) {
            return Error("--click-bars applies only to " +
                         OptionsUsing(outputs, &TempoOutputKind::usesClickBars));
        }
        const std::optional<std::int32_t> bars = ClickBars(clickBarsText);
        if (!bars) {
            return Error("--click-bars takes a number of bars from 1 to " +
                         std::to_string(kMostClickBars) + ", not '" + EchoedText(clickBarsText) +
                         "'");
        }
        command.outputSettings.clickBars = *bars;
    }
    if (onsets->count() > 0) {
        command.mode = CommandLine::Mode::Onsets;
        command.onsetsPath = onsetsPath;
        // Without --sensitivity the threshold stays empty, and RunOnsets puts in the default.
        if (threshold->count() > 0) {
            command.onsetThreshold = ThresholdFor(thresholdText);
            if (!command.onsetThreshold) {
                return Error("--sensitivity takes a number from 1 to 99, not '" +
                             EchoedText(thresholdText) + "'");
            }
        }
        // "stamps" is no ReportFormat but a flag of its own, accepted only with --onsets. That is
        // why the two lists of formats in the error messages differ.
        if (formatName == kStampsFormat) {
            command.stamps = true;
        } else if (const std::optional<ReportFormat> reportFormat = ReportFormatNamed(formatName)) {
            command.format = *reportFormat;
        } else {
            return Error("unknown format '" + EchoedText(formatName) +
                         "' (text, csv, json, taps or stamps)");
        }
    } else if (replay->count() > 0) {
        const std::optional<ReportFormat> reportFormat = ReportFormatNamed(formatName);
        if (!reportFormat) {
            return Error("unknown format '" + EchoedText(formatName) +
                         "' (text, csv, json or taps)");
        }
        command.mode = CommandLine::Mode::Replay;
        command.replayPath = replayPath;
        command.format = *reportFormat;
        if (chart->count() > 0) {
            command.chartFolder = chartFolder;
        }
    } else if (terminal) {
        // With none of the three modes chosen, the mode stays at its initial value, Window.
        command.mode = CommandLine::Mode::Terminal;
    }
    return command;
}

} // namespace pulmetra
