// SPDX-License-Identifier: GPL-3.0-or-later
// The command line as users have always typed it: every option, message and
// corner of the parsing, on a made-up tap source beside the program's own
// options.
#include "app/CommandLine.h"

#include "app/TapSourceList.h"
#include "app/TempoOutputList.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace pulmetra {
namespace {

// Gives the words of a refusal, or nullopt to accept the value. Only the empty name is refused, so
// "--pad=" fails while "--pad=Nano" passes, and the parser is expected to hand the returned
// message on unchanged as the text of Mode::Error.
std::optional<std::string> CheckPadValue(std::string_view value) {
    if (value.empty()) {
        return "--pad takes a name";
    }
    return std::nullopt;
}

// Leaves valueOptional unset, so its value is required: "--pad Nano" takes the next argument and a
// lone "--pad" is a missing value. The object has static storage, which lets its address stand in
// the constexpr table below.
constexpr TapSourceKind kPad{.option = "pad",
                             .valueName = "name",
                             .help = "Tap from a pad.",
                             .checkValue = &CheckPadValue,
                             .module = "pulmetra-pad"};
// The position in this table is the position in CommandLine::sourceValues. With one entry, the
// cases below expect exactly one value there.
constexpr const TapSourceKind* kSources[] = {&kPad};

using Mode = CommandLine::Mode;

// Filled by position, so the order of the fields is part of every row. A row that needs a late
// field spells out those before it: "sensitivity" gives nullopt, Text and false only to reach its
// threshold.
struct ParseCase {
    const char* name;
    std::vector<std::string> arguments;
    Mode mode;
    std::string text; // Error: the message; Replay: the path
    // nullopt means the option was not given, which is not the same as an empty value. Compared
    // only for Window and Terminal.
    std::optional<std::string> pad = std::nullopt;
    ReportFormat format = ReportFormat::Text;
    // Compared only for Onsets. "--format=stamps" sets this flag and leaves the format at Text, so
    // the two are checked side by side.
    bool stamps = false;
    // The sensitivity turned round, (100 - s) / 100: 80 gives 0.2 and 1 gives 0.99. The comparison
    // is exact, so the way it is computed matters: in doubles 1 - 0.8 comes to slightly less than
    // 0.2 and would not match.
    std::optional<double> threshold = std::nullopt;
    // Compared only for Replay. "--chart=" must give an empty string and no option at all must
    // give nullopt, so the two are kept apart.
    std::optional<std::string> chartFolder = std::nullopt;
};

// Holds nothing of its own; it only names the suite and fixes the parameter type, so no row can
// depend on another.
class ParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, ReadsTheArguments) {
    const ParseCase& expected = GetParam();
    const CommandLine command = ParseCommandLine(expected.arguments, kSources);
    // Stops the row here on a mismatch, since the fields checked below mean something only in the
    // expected mode. Printing the text shows the parser's message when a row ends in an unexpected
    // error.
    ASSERT_EQ(command.mode, expected.mode) << command.text;
    // Only the fields that belong to the mode are compared. A value put in a row for another mode,
    // such as a pad in a Replay row, is not looked at.
    switch (expected.mode) {
    case Mode::Error:
        EXPECT_EQ(command.text, expected.text);
        break;
    case Mode::Replay:
        // Paths are expected byte for byte, even when they hold an escape character or are not
        // valid UTF-8. Only error messages show such bytes escaped, as the "escaped" rows expect.
        EXPECT_EQ(command.replayPath, expected.text);
        EXPECT_EQ(command.format, expected.format);
        EXPECT_EQ(command.chartFolder, expected.chartFolder);
        break;
    case Mode::Onsets:
        EXPECT_EQ(command.onsetsPath, expected.text);
        EXPECT_EQ(command.format, expected.format);
        EXPECT_EQ(command.stamps, expected.stamps);
        EXPECT_EQ(command.onsetThreshold, expected.threshold);
        break;
    case Mode::Window:
    case Mode::Terminal:
        // Must come before front(), which is undefined on an empty vector.
        ASSERT_EQ(command.sourceValues.size(), 1U);
        EXPECT_EQ(command.sourceValues.front(), expected.pad);
        break;
    // The mode is all that is checked here; the texts of the help and the version have tests of
    // their own below.
    case Mode::Help:
    case Mode::Version:
        break;
    }
}

// Each row's name becomes part of a test name, so it must be unique and hold only letters, digits
// and underscores. Several rows fix which complaint wins: a missing value beats an unknown option,
// an unknown option beats --help, and --help beats a bad format. When adding bytes such as \x1b to
// a string, mind that a hex escape swallows every hex digit after it, so a following digit or a
// letter from a to f would need a split literal.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, ParseTest,
    testing::Values(
        ParseCase{"nothing_opens_the_window", {}, Mode::Window, ""},
        ParseCase{"terminal", {"--terminal"}, Mode::Terminal, ""},
        ParseCase{"source_value", {"--pad=Nano", "--terminal"}, Mode::Terminal, "", "Nano"},
        ParseCase{"source_value_apart", {"--pad", "Nano"}, Mode::Window, "", "Nano"},
        ParseCase{"last_value_counts", {"--pad=a", "--pad=b"}, Mode::Window, "", "b"},
        ParseCase{"replay", {"--replay", "taps.txt"}, Mode::Replay, "taps.txt"},
        ParseCase{"replay_joined", {"--replay=-"}, Mode::Replay, "-"},
        ParseCase{"replay_empty_name", {"--replay="}, Mode::Replay, ""},
        ParseCase{
            "replay_takes_what_follows", {"--replay", "--terminal"}, Mode::Replay, "--terminal"},
        ParseCase{"replay_bytes", {"--replay", "caf\xe9\x1b.txt"}, Mode::Replay, "caf\xe9\x1b.txt"},
        ParseCase{"last_replay_counts", {"--replay", "f", "--replay", "g"}, Mode::Replay, "g"},
        ParseCase{"csv",
                  {"--replay", "-", "--format=csv"},
                  Mode::Replay,
                  "-",
                  std::nullopt,
                  ReportFormat::Csv},
        ParseCase{"json_apart",
                  {"--format", "json", "--replay", "-"},
                  Mode::Replay,
                  "-",
                  std::nullopt,
                  ReportFormat::Json},
        ParseCase{"onsets", {"--onsets", "take.wav"}, Mode::Onsets, "take.wav"},
        ParseCase{"onsets_json",
                  {"--onsets=take.flac", "--format=json"},
                  Mode::Onsets,
                  "take.flac",
                  std::nullopt,
                  ReportFormat::Json},
        ParseCase{"onsets_stamps",
                  {"--format", "stamps", "--onsets", "t"},
                  Mode::Onsets,
                  "t",
                  std::nullopt,
                  ReportFormat::Text,
                  true},
        ParseCase{"sensitivity",
                  {"--onsets", "t", "--sensitivity=80"},
                  Mode::Onsets,
                  "t",
                  std::nullopt,
                  ReportFormat::Text,
                  false,
                  0.2},
        ParseCase{"sensitivity_least",
                  {"--sensitivity", "1", "--onsets", "t"},
                  Mode::Onsets,
                  "t",
                  std::nullopt,
                  ReportFormat::Text,
                  false,
                  0.99},
        ParseCase{"chart",
                  {"--replay", "-", "--chart=out"},
                  Mode::Replay,
                  "-",
                  std::nullopt,
                  ReportFormat::Text,
                  false,
                  std::nullopt,
                  "out"},
        ParseCase{"chart_bytes_apart",
                  {"--chart", "d\xff\x1b", "--format=csv", "--replay=-"},
                  Mode::Replay,
                  "-",
                  std::nullopt,
                  ReportFormat::Csv,
                  false,
                  std::nullopt,
                  "d\xff\x1b"},
        ParseCase{"chart_empty_folder",
                  {"--replay=-", "--chart="},
                  Mode::Replay,
                  "-",
                  std::nullopt,
                  ReportFormat::Text,
                  false,
                  std::nullopt,
                  ""},
        ParseCase{"chart_alone", {"--chart=out"}, Mode::Error, "--chart applies only to --replay"},
        ParseCase{"help", {"--help"}, Mode::Help, ""},
        ParseCase{"short_help", {"-h"}, Mode::Help, ""},
        ParseCase{"help_before_version", {"-hv"}, Mode::Help, ""},
        ParseCase{"version", {"-v"}, Mode::Version, ""},
        ParseCase{"help_beats_a_bad_format", {"--help", "--format=x"}, Mode::Help, ""},
        ParseCase{"missing_value", {"--replay"}, Mode::Error, "Missing value after '--replay'."},
        ParseCase{"missing_value_wins",
                  {"--bogus", "--replay"},
                  Mode::Error,
                  "Missing value after '--replay'."},
        ParseCase{"missing_format",
                  {"--replay=x", "--format"},
                  Mode::Error,
                  "Missing value after '--format'."},
        ParseCase{"missing_source_value", {"--pad"}, Mode::Error, "Missing value after '--pad'."},
        ParseCase{"flag_with_value",
                  {"--terminal=x"},
                  Mode::Error,
                  "Unexpected value after '--terminal'."},
        ParseCase{"help_with_value", {"--help=3"}, Mode::Error, "Unexpected value after '--help'."},
        ParseCase{"unknown", {"--bogus"}, Mode::Error, "Unknown option 'bogus'."},
        ParseCase{"unknown_with_value", {"--bo=x"}, Mode::Error, "Unknown option 'bo'."},
        ParseCase{
            "unknown_beats_help", {"--help", "--bogus"}, Mode::Error, "Unknown option 'bogus'."},
        ParseCase{
            "two_unknown", {"--bogus", "--other"}, Mode::Error, "Unknown options: bogus, other."},
        ParseCase{"unknown_letters", {"-xy"}, Mode::Error, "Unknown options: x, y."},
        ParseCase{"no_abbreviations", {"--term"}, Mode::Error, "Unknown option 'term'."},
        ParseCase{
            "escaped", {"--bo\ngus\x1b[31m"}, Mode::Error, "Unknown option 'bo\\ngus\\x1b[31m'."},
        ParseCase{"argument", {"a", "b"}, Mode::Error, "unexpected argument 'a'"},
        ParseCase{"dash_is_an_argument", {"-"}, Mode::Error, "unexpected argument '-'"},
        ParseCase{"options_end", {"--", "--replay"}, Mode::Error, "unexpected argument '--replay'"},
        ParseCase{"argument_escaped",
                  {"pos\x1b]0;T\x07"},
                  Mode::Error,
                  "unexpected argument 'pos\\x1b]0;T\\x07'"},
        ParseCase{"replay_and_terminal",
                  {"--replay", "-", "--terminal"},
                  Mode::Error,
                  "--replay and --terminal cannot be used together"},
        ParseCase{"format_alone",
                  {"--format=csv"},
                  Mode::Error,
                  "--format applies only to --replay and --onsets"},
        ParseCase{"unknown_format",
                  {"--replay", "-", "--format=x\x1bml"},
                  Mode::Error,
                  "unknown format 'x\\x1bml' (text, csv, json or taps)"},
        ParseCase{"empty_format",
                  {"--format=", "--replay=-"},
                  Mode::Error,
                  "unknown format '' (text, csv, json or taps)"},
        ParseCase{"stamps_only_for_onsets",
                  {"--replay", "-", "--format=stamps"},
                  Mode::Error,
                  "unknown format 'stamps' (text, csv, json or taps)"},
        ParseCase{"unknown_onsets_format",
                  {"--onsets", "t", "--format=wav"},
                  Mode::Error,
                  "unknown format 'wav' (text, csv, json, taps or stamps)"},
        ParseCase{"onsets_and_replay",
                  {"--onsets", "t", "--replay", "-"},
                  Mode::Error,
                  "--onsets and --replay cannot be used together"},
        ParseCase{"onsets_and_terminal",
                  {"--onsets", "t", "--terminal"},
                  Mode::Error,
                  "--onsets and --terminal cannot be used together"},
        ParseCase{"sensitivity_alone",
                  {"--sensitivity=50"},
                  Mode::Error,
                  "--sensitivity applies only to --onsets"},
        ParseCase{"sensitivity_zero",
                  {"--onsets", "t", "--sensitivity=0"},
                  Mode::Error,
                  "--sensitivity takes a number from 1 to 99, not '0'"},
        ParseCase{"sensitivity_too_high",
                  {"--onsets", "t", "--sensitivity=100"},
                  Mode::Error,
                  "--sensitivity takes a number from 1 to 99, not '100'"},
        ParseCase{"sensitivity_not_a_number",
                  {"--onsets", "t", "--sensitivity=nan"},
                  Mode::Error,
                  "--sensitivity takes a number from 1 to 99, not 'nan'"},
        ParseCase{"source_checks_its_value", {"--pad="}, Mode::Error, "--pad takes a name"},
        ParseCase{"source_checked_before_the_format",
                  {"--pad=", "--replay=-", "--format=x"},
                  Mode::Error,
                  "--pad takes a name"}),
    [](const auto& info) { return std::string(info.param.name); });

// Opened as binary so that line ends are compared as stored, with no translation on Windows. A
// file that cannot be opened is not reported here: it reads as an empty string, and the checks on
// the fixture's content then fail.
std::string FileText(const char* path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs on the program's real tables rather than the made-up ones. A build with everything is held
// to the fixture byte for byte; a smaller one is checked option by option, because its column
// widths may differ.
TEST(CommandLine, HelpKeepsItsLayoutAndListsTheSources) {
    const std::string expected = FileText(HELP_FIXTURE);
    const CommandLine help =
        ParseCommandLine(std::vector<std::string>{"--help"}, TapSourceKinds(), TempoOutputKinds());
    // Every source and output: the layout as it is meant. A build without
    // some of them lays the others out by their own widths, and lists only
    // what it has.
    constexpr std::size_t kAllSources = 2;
    // The two counts add up to the six options named in the loop below. A new source or output
    // needs its count, that list and the fixture changed together: with a count out of date, even
    // a full build takes the looser branch and its layout is no longer compared.
    constexpr std::size_t kAllOutputs = 4;
    if (TapSourceKinds().size() == kAllSources && TempoOutputKinds().size() == kAllOutputs) {
        EXPECT_EQ(help.text, expected);
    } else {
        for (const std::string option :
             {"--midi", "--audio", "--link", "--jack-transport", "--midi-clock", "--click"}) {
            // The tables store names without dashes, so "midi" is compared as "--midi". Whole
            // strings are compared, which keeps "--midi" from being taken for "--midi-clock".
            const bool built =
                std::ranges::any_of(
                    TapSourceKinds(),
                    [&](const auto* kind) { return "--" + std::string(kind->option) == option; }) ||
                std::ranges::any_of(TempoOutputKinds(), [&](const auto* kind) {
                    return "--" + std::string(kind->option) == option;
                });
            // An entry starts a line after two spaces, so a mention inside another option's
            // description does not count. The character after the name must be "[" for a value
            // that may be left out, or a space; without that, "--midi" would be found in the line
            // of "--midi-clock".
            const bool listed = help.text.find("\n  " + option + "[") != std::string::npos ||
                                help.text.find("\n  " + option + " ") != std::string::npos;
            // Fails both ways: for an option that is built in but not listed, and for one listed
            // that the build does not have.
            EXPECT_EQ(listed, built) << option << "\n" << help.text;
            // The fixture describes the full build, so it must name each option whether or not
            // this build has it.
            EXPECT_NE(expected.find("\n  " + option), std::string::npos) << option;
        }
    }

    // No outputs are passed, so the source's entry is the last line of the help. The padding is
    // part of the check: the description starts after 21 characters, in this entry as in those of
    // --mic and --clock below.
    const CommandLine withPad = ParseCommandLine(std::vector<std::string>{"--help"}, kSources);
    EXPECT_TRUE(withPad.text.ends_with("  --pad <name>       Tap from a pad.\n")) << withPad.text;
}

// A source whose value may be left out takes it only after "=", so that
// the argument after it is never taken for its value.
TEST(CommandLine, SourceValueThatMayBeLeftOut) {
    // Differs from kPad in what matters here by valueOptional. Its check accepts everything, so
    // the errors expected below come from the parser itself.
    static constexpr TapSourceKind kMic{
        .option = "mic",
        .valueName = "name",
        .help = "Tap from a microphone.",
        .checkValue = [](std::string_view) -> std::optional<std::string> { return std::nullopt; },
        .module = "pulmetra-mic",
        .valueOptional = true};
    // Puts the microphone second, so its value is sourceValues[1] below.
    const TapSourceKind* const kWithMic[] = {&kPad, &kMic};
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        Mode mode;
        // nullopt when the option is absent, and an empty string when it is given bare or as
        // "--mic=". Error rows write {} here only to reach the message.
        std::optional<std::string> mic = std::nullopt;
        std::string error = {};
    };
    // A bare option also replaces an earlier value: "--mic=a" followed by "--mic" leaves the empty
    // string, not "a".
    const std::vector<Case> cases = {
        {"alone", {"--mic"}, Mode::Window, ""},
        {"alone_before_a_flag", {"--mic", "--terminal"}, Mode::Terminal, ""},
        {"with_a_value", {"--mic=USB"}, Mode::Window, "USB"},
        {"empty_value", {"--mic="}, Mode::Window, ""},
        {"last_counts", {"--mic=a", "--mic"}, Mode::Window, ""},
        {"not_given", {"--pad=x"}, Mode::Window, std::nullopt},
        {"value_apart_is_an_argument",
         {"--mic", "USB"},
         Mode::Error,
         {},
         "unexpected argument 'USB'"},
        {"after_the_end_of_options",
         {"--", "--mic"},
         Mode::Error,
         {},
         "unexpected argument '--mic'"},
    };
    for (const Case& c : cases) {
        const CommandLine command = ParseCommandLine(c.arguments, kWithMic);
        // A failed assertion ends the whole test, not just this row, so the message names the case
        // that stopped it.
        ASSERT_EQ(command.mode, c.mode) << c.name << ": " << command.text;
        if (c.mode == Mode::Error) {
            EXPECT_EQ(command.text, c.error) << c.name;
        } else {
            // There is a slot for each source in the table, given or not; "--pad=x" alone still
            // yields two, the second being nullopt. The size is checked before the index is used.
            ASSERT_EQ(command.sourceValues.size(), 2U) << c.name;
            EXPECT_EQ(command.sourceValues[1], c.mic) << c.name;
        }
    }
    const CommandLine help = ParseCommandLine(std::vector<std::string>{"--help"}, kWithMic);
    EXPECT_TRUE(help.text.ends_with("  --mic[=<name>]     Tap from a microphone.\n")) << help.text;
}

// A tempo output is an option of the front ends, as a source is, and of
// nothing else.
TEST(CommandLine, TempoOutputs) {
    // Sets no valueOptional, yet a bare "--clock" is accepted and "--clock 4" leaves "4" as a
    // stray argument: an output's value is taken only after "=". The check refuses one word,
    // enough to show that its message reaches the user.
    static constexpr TempoOutputKind kClock{
        .option = "clock",
        .valueName = "beats",
        .help = "Send the tempo to a clock.",
        .checkValue = [](std::string_view value) -> std::optional<std::string> {
            if (value == "bad") {
                return "--clock takes beats";
            }
            return std::nullopt;
        },
        .module = "pulmetra-clock"};
    const TempoOutputKind* const kOutputs[] = {&kClock};
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        Mode mode;
        std::optional<std::string> clock = std::nullopt;
        std::string error = {};
    };
    // An output is refused beside --replay and --onsets whichever comes first on the command line:
    // the two rows for it use opposite orders.
    const std::vector<Case> cases = {
        {"alone", {"--clock"}, Mode::Window, ""},
        {"with_a_value", {"--clock=4"}, Mode::Window, "4"},
        {"in_the_terminal", {"--clock", "--terminal", "--pad=x"}, Mode::Terminal, ""},
        {"not_given", {"--terminal"}, Mode::Terminal, std::nullopt},
        {"checked", {"--clock=bad"}, Mode::Error, {}, "--clock takes beats"},
        {"value_apart_is_an_argument",
         {"--clock", "4"},
         Mode::Error,
         {},
         "unexpected argument '4'"},
        {"not_with_a_replay",
         {"--replay", "t.txt", "--clock"},
         Mode::Error,
         {},
         "--clock applies only to the window and --terminal"},
        {"not_with_onsets",
         {"--clock=2", "--onsets", "t.wav"},
         Mode::Error,
         {},
         "--clock applies only to the window and --terminal"},
    };
    for (const Case& c : cases) {
        const CommandLine command = ParseCommandLine(c.arguments, kSources, kOutputs);
        ASSERT_EQ(command.mode, c.mode) << c.name << ": " << command.text;
        if (c.mode == Mode::Error) {
            EXPECT_EQ(command.text, c.error) << c.name;
        } else {
            // Outputs have their own list of values, indexed by the output table and separate from
            // the sources.
            ASSERT_EQ(command.outputValues.size(), 1U) << c.name;
            EXPECT_EQ(command.outputValues[0], c.clock) << c.name;
        }
    }
    const CommandLine help =
        ParseCommandLine(std::vector<std::string>{"--help"}, kSources, kOutputs);
    // Outputs are listed after the sources, with their descriptions in the same column.
    EXPECT_TRUE(help.text.ends_with("  --pad <name>       Tap from a pad.\n"
                                    "  --clock[=<beats>]  Send the tempo to a clock.\n"))
        << help.text;
}

// The settings the outputs share: read where an output given follows them,
// refused elsewhere; an output without a value name takes none.
TEST(CommandLine, OutputSettings) {
    // Shared by the three outputs below. It captures nothing, so it converts to the plain function
    // pointer that checkValue takes, and it accepts everything, so each error expected here is
    // about a setting.
    static constexpr auto kAnyValue = [](std::string_view) -> std::optional<std::string> {
        return std::nullopt;
    };
    // Uses the meter but not the click bars, which makes it the output that "--click-bars" must
    // refuse.
    static constexpr TempoOutputKind kTransport{.option = "transport",
                                                .valueName = "",
                                                .help = "Be the transport.",
                                                .checkValue = kAnyValue,
                                                .module = "pulmetra-transport",
                                                .usesMeter = true};
    static constexpr TempoOutputKind kBeep{.option = "beep",
                                           .valueName = "name",
                                           .help = "Beep.",
                                           .checkValue = kAnyValue,
                                           .module = "pulmetra-beep",
                                           .usesMeter = true,
                                           .usesClickBars = true};
    // Uses neither setting: giving it alone must not make "--meter" acceptable.
    static constexpr TempoOutputKind kPlain{.option = "plain",
                                            .valueName = "x",
                                            .help = "Plain.",
                                            .checkValue = kAnyValue,
                                            .module = "pulmetra-plain"};
    // The refusals name the outputs that use a setting in this order, hence "--transport and
    // --beep".
    const TempoOutputKind* const kOutputs[] = {&kTransport, &kBeep, &kPlain};
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        // Left empty, it stands for Meter's own default, so the rows without "--meter" expect that
        // default without restating it.
        Meter meter = {};
        // The number of bars expected when "--click-bars" is not given. Error rows repeat it only
        // to reach the message; it is not compared for them.
        std::int32_t clickBars = 8;
        std::string error = {};
    };
    // The rows probe the limits: 999 bars pass and 0 do not, 65 beats are too many, and 4/3 fails
    // because 3 is not a power of two. With --replay there is no output to use the meter, so the
    // message is the same as for the wrong output.
    const std::vector<Case> cases = {
        {"defaults", {"--beep"}},
        {"three_four", {"--transport", "--meter=3/4"}, {3, 4}},
        {"seven_eight_apart", {"--beep", "--meter", "7/8", "--click-bars", "2"}, {7, 8}, 2},
        {"last_one_counts", {"--beep", "--click-bars=3", "--click-bars=999"}, {}, 999},
        {"meter_without_its_output",
         {"--plain", "--meter=3/4"},
         {},
         8,
         "--meter applies only to --transport and --beep"},
        {"bars_without_the_click",
         {"--transport", "--click-bars=4"},
         {},
         8,
         "--click-bars applies only to --beep"},
        {"meter_not_a_meter",
         {"--beep", "--meter=4"},
         {},
         8,
         "--meter takes <beats>/<note>, as 3/4 or 7/8, not '4'"},
        {"note_not_a_power_of_two",
         {"--beep", "--meter=4/3"},
         {},
         8,
         "--meter takes <beats>/<note>, as 3/4 or 7/8, not '4/3'"},
        {"too_many_beats",
         {"--beep", "--meter=65/4"},
         {},
         8,
         "--meter takes <beats>/<note>, as 3/4 or 7/8, not '65/4'"},
        {"no_bars",
         {"--beep", "--click-bars=0"},
         {},
         8,
         "--click-bars takes a number of bars from 1 to 999, not '0'"},
        {"bars_not_whole",
         {"--beep", "--click-bars=2.5"},
         {},
         8,
         "--click-bars takes a number of bars from 1 to 999, not '2.5'"},
        {"not_with_a_replay",
         {"--replay", "t.txt", "--meter=3/4"},
         {},
         8,
         "--meter applies only to --transport and --beep"},
    };
    for (const Case& c : cases) {
        const CommandLine command = ParseCommandLine(c.arguments, kSources, kOutputs);
        // A row with a message expects an error, and one without expects the window. The settings
        // are not compared after an error, so the loop moves on.
        if (!c.error.empty()) {
            EXPECT_EQ(command.mode, Mode::Error) << c.name;
            EXPECT_EQ(command.text, c.error) << c.name;
            continue;
        }
        ASSERT_EQ(command.mode, Mode::Window) << c.name << ": " << command.text;
        EXPECT_EQ(command.outputSettings.meter, c.meter) << c.name;
        EXPECT_EQ(command.outputSettings.clickBars, c.clickBars) << c.name;
    }
    const CommandLine help =
        ParseCommandLine(std::vector<std::string>{"--help"}, kSources, kOutputs);
    // The two spaces right after the name show that an output with an empty value name gets no
    // "[=<...>]" placeholder.
    EXPECT_NE(help.text.find("  --transport  "), std::string::npos) << help.text;
    EXPECT_NE(help.text.find("  --meter <meter> "), std::string::npos) << help.text;
    EXPECT_NE(help.text.find("  --click-bars <bars> "), std::string::npos) << help.text;
}

TEST(CommandLine, VersionNamesTheProgram) {
    // The whole text is compared, line end included. PULMETRA_VERSION has to expand to a string
    // literal, since it is joined to its neighbours by standing between them.
    EXPECT_EQ(ParseCommandLine(std::vector<std::string>{"--version"}, kSources).text,
              "pulmetra " PULMETRA_VERSION "\n");
}

} // namespace
} // namespace pulmetra
