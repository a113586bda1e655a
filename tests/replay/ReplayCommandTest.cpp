// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/ReplayCommand.h"

#include "tests/support/ArgvArray.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/WorkedExample.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pulmetra {

namespace {

namespace fs = std::filesystem;

// Runs the built program as a child process and compares its exit status, standard output and
// standard error with exact expected text. The fixture gives each test its own folder, where Write
// places input files and from which Run starts the program through RunProgram. Most tests wait for
// the run to end. The streaming test spawns the program itself, because it has to look at the
// output while the input is still open. Bad command lines and bad input share one table, whose
// placeholder for the folder is filled in at run time.
class ReplayCommandTest : public testing::Test {
protected:
    // The unnamed stream closes at the end of its statement, so the file is complete before a
    // program reads it. Binary mode and the unchanged name let tests use bytes that are not UTF-8.
    fs::path Write(const std::string& name, const std::string& text) {
        fs::path path = FDir / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // Runs the real program with the given arguments, standard input and
    // environment (as TestEnvironment makes it); standard output into
    // outputFile when one is given.
    static ProgramOutcome Run(std::vector<std::string> arguments, std::string input = "",
                              std::vector<std::string> environment = {},
                              std::string outputFile = {}) {
        // The program's path goes first, so the tests list just the arguments that follow it.
        arguments.insert(arguments.begin(), PULMETRA_BINARY);
        return RunProgram({.arguments = std::move(arguments),
                           .input = std::move(input),
                           .environment = std::move(environment),
                           .outputFile = std::move(outputFile)});
    }

    void SetUp() override {
        // The process number keeps test programs running at the same time apart, and the test's
        // name separates tests within one process.
        FDir = fs::temp_directory_path() /
               ("pulmetra-replay-" + std::to_string(getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        // A parameterised test has a slash in its name, which makes the path one level deeper, so
        // missing parent folders have to be created too.
        fs::create_directories(FDir);
    }
    void TearDown() override { fs::remove_all(FDir); }

    fs::path FDir;
};

TEST_F(ReplayCommandTest, PrintsTheWorkedExampleByteForByte) {
    // The same five taps in an untidy form: a comment, blanks around a number, an empty line and
    // no line end after the last one. None of this may change the report.
    const fs::path taps = Write("taps.txt", "# five taps\n0\n600\n  1150  \n\n1800\n2350");
    const ProgramOutcome outcome = Run({"--replay", taps.string()});
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(outcome.out, WorkedExampleOutput());
    EXPECT_EQ(outcome.err, "");
}

TEST_F(ReplayCommandTest, ReadsStandardInput) {
    const ProgramOutcome outcome = Run({"--replay", "-"}, WorkedExampleInput());
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(outcome.out, WorkedExampleOutput());
}

TEST_F(ReplayCommandTest, NoTimeStampsPrintNothing) {
    // Comments and empty lines hold no taps, so there is no sample to report, and that is a
    // success rather than an error.
    const ProgramOutcome outcome = Run({"--replay", "-"}, "# nothing yet\n\n");
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "");
}

// A reader on a pipe gets each report as soon as the input shows that its
// sample has ended, while the writer still holds the pipe open.
TEST_F(ReplayCommandTest, ReportsGoOutAsTheirSamplesEnd) {
    int input[2];
    int output[2];
    ASSERT_EQ(pipe(input), 0);
    ASSERT_EQ(pipe(output), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    // If the child kept the writing end of its own input, it would not see the end of input after
    // the test closes its copy.
    posix_spawn_file_actions_addclose(&actions, input[1]);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    std::vector<std::string> arguments = {PULMETRA_BINARY, "--replay", "-"};
    std::vector<char*> argv = ArgvArray(arguments);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, PULMETRA_BINARY, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    // The child must hold the last writing end of the output pipe, or the reading loop at the end
    // would wait forever after the child has exited.
    close(output[1]);

    // The example's last tap is at 2350, so 9000 lies 6650 ms later and starts a second sample.
    const std::string first = WorkedExampleInput() + "9000\n";
    ASSERT_EQ(write(input[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
    // The time stamp 9000 ends the first sample: its report comes before any
    // more input. The timeout only keeps a broken build from hanging.
    std::string received;
    // A read may return just part of the report, so the pieces are collected until the expected
    // length is reached.
    while (received.size() < WorkedExampleOutput().size()) {
        pollfd ready{output[0], POLLIN, 0};
        ASSERT_EQ(poll(&ready, 1, 30'000), 1) << "no report while the input is open";
        char buffer[4096];
        const ssize_t count = read(output[0], buffer, sizeof buffer);
        ASSERT_GT(count, 0);
        received.append(buffer, static_cast<std::size_t>(count));
    }
    // Nothing about the second sample may have been written yet, because its end is not known
    // while the input is open.
    EXPECT_EQ(received, WorkedExampleOutput());

    // The end of input also ends the second sample. It holds the single tap at 9000, hence the
    // extra line expected below.
    close(input[1]);
    char buffer[4096];
    // The output is read to its end before waiting for the child, which could otherwise block on a
    // full pipe and not exit.
    for (ssize_t count = 0; (count = read(output[0], buffer, sizeof buffer)) > 0;) {
        received.append(buffer, static_cast<std::size_t>(count));
    }
    close(output[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(received, WorkedExampleOutput() + "\nSingle stroke sample, ignoring.\n");
}

TEST_F(ReplayCommandTest, FileNamesAreUsedByteForByte) {
    // The byte e9 alone is not valid UTF-8, while c3 a9 is the same letter in UTF-8. Converting
    // the first name to text and back could change it, and the file would not be found.
    for (const std::string name : {"caf\xe9.txt", "caf\xc3\xa9.txt", "-dash.txt", " space"}) {
        Write(name, WorkedExampleInput());
        const ProgramOutcome outcome = Run({"--replay", (FDir / name).string()});
        EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
        EXPECT_EQ(outcome.out, WorkedExampleOutput());
    }
}

TEST_F(ReplayCommandTest, UsesTheDecimalSeparatorOfTheEnvironmentsLocale) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"LC_ALL=de_DE.UTF-8"}, WorkedExampleOutput(",")},
        {{"LANG=de_DE.UTF-8"}, WorkedExampleOutput(",")},
        {{"LANG=de_DE.UTF-8", "LC_NUMERIC=C"}, WorkedExampleOutput(".")},
        {{"LC_ALL=C", "LC_NUMERIC=de_DE.UTF-8"}, WorkedExampleOutput(".")},
        {{"LC_ALL=xx_NOWHERE.UTF-8"}, WorkedExampleOutput(".")},
        // Text in the locale's own character set.
        {{"LC_ALL=middot.ISO-8859-1"}, WorkedExampleOutput("\xb7")},
    };
    // The rows try the order of precedence: LC_NUMERIC=C wins over a German LANG, and LC_ALL=C
    // over a German LC_NUMERIC, so both print a point. A locale that does not exist also gives the
    // point.
    for (const auto& [locale, output] : cases) {
        // No locale settings but the case's own.
        std::vector<std::string> environment = {"LOCPATH=" TEST_LOCPATH, "LC_ALL"};
        environment.insert(environment.end(), locale.begin(), locale.end());
        const ProgramOutcome outcome = Run({"--replay", "-"}, WorkedExampleInput(), environment);
        EXPECT_EQ(outcome.exitStatus, 0);
        EXPECT_EQ(outcome.out, output) << locale[0];
    }
}

TEST_F(ReplayCommandTest, JsonIsUtf8WhateverTheLocalesCharacterSet) {
    // In this locale the text report has the separator as the single byte b7, which is not valid
    // UTF-8 by itself. JSON has to carry it as c2 b7.
    const ProgramOutcome outcome = Run({"--replay", "-", "--format=json"}, WorkedExampleInput(),
                                       {"LOCPATH=" TEST_LOCPATH, "LC_ALL=middot.ISO-8859-1"});
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    // The reader rejects a string that is not UTF-8.
    const nlohmann::json record = nlohmann::json::parse(outcome.out, nullptr, false);
    // With exceptions turned off, a parse error gives a discarded value that is no object, so the
    // test fails here and shows the output.
    ASSERT_TRUE(record.is_object()) << outcome.out;
    const auto lines = record.value("lines", std::vector<std::string>{});
    // The literal is in two parts because a hexadecimal escape takes in all hex digits that
    // follow: "\xb713" would be read as one escape.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Estimated BPM: 102\xc2\xb7"
                        "13"),
              lines.end())
        << outcome.out;
}

// A bad command line or bad input: the status, the one error line (after
// the placeholder {dir} is replaced by the test's folder) and the reports
// written before it.
struct BadCase {
    // Becomes part of the test's name, so it may hold just letters, digits and underscores.
    const char* name;
    std::vector<std::string> arguments;
    std::string input; // standard input, and the file {dir}/taps.txt
    int status;
    std::string err;
    std::string out;
};

// The report for taps at 0 and 500: one interval of 500 ms, so 60000 / 500 = 120 beats per minute,
// and no deviation from a single interval.
const std::string kFirstSample = "\n"
                                 "Finished sample:\n"
                                 "Length: 500 ms\n"
                                 "Tick count: 2\n"
                                 "Estimated BPM: 120.00\n"
                                 "Estimated tact: 500 ms\n"
                                 "Average square deviation: 0 ms (0 %)\n"
                                 "Average linear deviation: 0 ms (0 %)\n"
                                 "Average absolute deviation: 0 ms (0 %)\n";
// Follows errors in the command line. Errors in the input or in opening a file come without it.
const char* const kTryHelp = "Try 'pulmetra --help' for more information.\n";

std::string Substituted(std::string text, const std::string& dir) {
    for (std::size_t at = 0; (at = text.find("{dir}", at)) != std::string::npos;) {
        // 5 is the length of "{dir}". The search goes on from the place of the replacement, so
        // several placeholders in one text are all filled in.
        text.replace(at, 5, dir);
    }
    return text;
}

class BadCommandTest : public ReplayCommandTest, public testing::WithParamInterface<BadCase> {};

TEST_P(BadCommandTest, SaysWhatIsWrongInOneLine) {
    const BadCase& bad = GetParam();
    // The same text is offered as a file and as standard input; the row's arguments decide which
    // of the two is read.
    Write("taps.txt", bad.input);
    std::vector<std::string> arguments;
    for (const std::string& argument : bad.arguments) {
        arguments.push_back(Substituted(argument, FDir.string()));
    }
    const ProgramOutcome outcome = Run(arguments, bad.input);
    EXPECT_EQ(outcome.exitStatus, bad.status);
    // The folder's name depends on the process number, so the expected message is completed here,
    // in the same way as the arguments.
    EXPECT_EQ(outcome.err, Substituted(bad.err, FDir.string()));
    EXPECT_EQ(outcome.out, bad.out);
}

// Longer than any path Linux accepts, yet short enough to be passed as a single argument. The
// error line shows its first 200 characters and then "...".
const std::string kHugeName(100'000, 'n');

INSTANTIATE_TEST_SUITE_P(
    Table, BadCommandTest,
    testing::Values(
        // Streaming: the samples that ended before the bad line are out;
        // the one in progress is not reported.
        BadCase{"bad_line_after_a_report",
                {"--replay", "-"},
                "0\n500\n\n9000\n9500\nlate\n",
                2,
                "pulmetra: standard input:6: not a time stamp in ms: \"late\"\n",
                kFirstSample},
        BadCase{"backwards_after_a_report",
                {"--replay", "{dir}/taps.txt"},
                "0\n500\n1000\n\n9000\n9500\n9400\n",
                2,
                "pulmetra: {dir}/taps.txt:7: time stamp goes backwards\n",
                "\nFinished sample:\nLength: 1000 ms\nTick count: 3\nEstimated BPM: 120.00\n"
                "Estimated tact: 500 ms\nAverage square deviation: 0 ms (0 %)\n"
                "Average linear deviation: 0 ms (0 %)\nAverage absolute deviation: 0 ms (0 %)\n"},
        BadCase{"csv_streams_too",
                {"--replay", "-", "--format=csv"},
                "0\n500\n\n9000\n9500\n-\n",
                2,
                "pulmetra: standard input:6: not a time stamp in ms: \"-\"\n",
                "sample,first_ms,last_ms,length_ms,tick_count,bpm,tact_ms,square_deviation_ms,"
                "square_deviation_percent,linear_deviation_ms,linear_deviation_percent,"
                "absolute_deviation_ms,absolute_deviation_percent,single_stroke\r\n"
                "1,0,500,500,2,120,500,0,0,0,0,0,0,0\r\n"},
        BadCase{"fault_on_the_first_line_writes_nothing",
                {"--replay", "-", "--format=csv"},
                "x\n",
                2,
                "pulmetra: standard input:1: not a time stamp in ms: \"x\"\n",
                ""},
        BadCase{"line_too_long",
                {"--replay", "-"},
                "0\n" + std::string(600, '1') + "\n",
                2,
                "pulmetra: standard input:2: line too long\n",
                ""},
        BadCase{"long_comment_too",
                {"--replay", "-"},
                "#" + std::string(600, ' ') + "\n0\n",
                2,
                "pulmetra: standard input:1: line too long\n",
                ""},
        // Reading it whole would never end.
        BadCase{"endless_line",
                {"--replay", "/dev/zero"},
                "",
                2,
                "pulmetra: /dev/zero:1: line too long\n",
                ""},
        BadCase{"directory",
                {"--replay", "{dir}"},
                "",
                2,
                "pulmetra: {dir}:1: cannot read: Is a directory\n",
                ""},
        BadCase{"missing_file",
                {"--replay", "{dir}/absent.txt"},
                "",
                2,
                "pulmetra: {dir}/absent.txt: cannot open: No such file or directory\n",
                ""},
        BadCase{"name_with_escapes",
                {"--replay", "x\n\x1b[2J\x1b[31mFAKE\x1b[0m"},
                "",
                2,
                "pulmetra: x\\n\\x1b[2J\\x1b[31mFAKE\\x1b[0m: cannot open: No such file or "
                "directory\n",
                ""},
        BadCase{"huge_name",
                {"--replay", kHugeName},
                "",
                2,
                "pulmetra: " + kHugeName.substr(0, 200) + "...: cannot open: File name too long\n",
                ""},
        BadCase{"argument_with_escapes",
                {"pos\x1b]0;TITLE\x07"
                 "arg"},
                "",
                2,
                std::string("pulmetra: unexpected argument 'pos\\x1b]0;TITLE\\x07arg'\n") +
                    kTryHelp,
                ""},
        BadCase{"qt_message_with_escapes",
                {"--bo\ngus\x1b[31m"},
                "",
                2,
                std::string("pulmetra: Unknown option 'bo\\ngus\\x1b[31m'.\n") + kTryHelp,
                ""},
        BadCase{"unknown_option",
                {"--bogus"},
                "",
                2,
                std::string("pulmetra: Unknown option 'bogus'.\n") + kTryHelp,
                ""},
        BadCase{"missing_file_name",
                {"--replay"},
                "",
                2,
                std::string("pulmetra: Missing value after '--replay'.\n") + kTryHelp,
                ""},
        BadCase{"extra_argument",
                {"--replay", "-", "extra"},
                "",
                2,
                std::string("pulmetra: unexpected argument 'extra'\n") + kTryHelp,
                ""},
        BadCase{"unknown_format",
                {"--replay", "-", "--format=x\x1bml"},
                "",
                2,
                std::string("pulmetra: unknown format 'x\\x1bml' (text, csv, json or taps)\n") +
                    kTryHelp,
                ""},
        BadCase{"format_without_replay",
                {"--format=csv"},
                "",
                2,
                std::string("pulmetra: --format applies only to --replay and --onsets\n") +
                    kTryHelp,
                ""},
        BadCase{"replay_and_terminal",
                {"--replay", "-", "--terminal"},
                "",
                2,
                std::string("pulmetra: --replay and --terminal cannot be used together\n") +
                    kTryHelp,
                ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReplayCommandTest, HelpAndVersionGoToStandardOutput) {
    const ProgramOutcome help = Run({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    // Just the start and one option are compared, so the help can gain options without a change
    // here.
    EXPECT_TRUE(help.out.starts_with("Usage: pulmetra [options]")) << help.out;
    EXPECT_NE(help.out.find("--format <format>"), std::string::npos);
    EXPECT_EQ(help.err, "");

    const ProgramOutcome version = Run({"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    // The version macro is a string literal that the compiler joins to its neighbours.
    EXPECT_EQ(version.out, "pulmetra " PULMETRA_VERSION "\n");
}

// A full disk: the output is lost, so the run failed.
TEST_F(ReplayCommandTest, ALostWriteIsAFailureWithOneLine) {
    const fs::path taps = Write("taps.txt", WorkedExampleInput());
    // The messages name what was lost, so the help, the version and the report each have their own
    // wording. Text and JSON reports share one.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--help"}, "pulmetra: cannot write the help: No space left on device\n"},
        {{"--version"}, "pulmetra: cannot write the version: No space left on device\n"},
        {{"--replay", taps.string()},
         "pulmetra: cannot write the report: No space left on device\n"},
        {{"--replay", taps.string(), "--format=json"},
         "pulmetra: cannot write the report: No space left on device\n"},
    };
    for (const auto& [arguments, err] : cases) {
        // Standard output goes to a device that refuses each write for lack of space, while
        // standard error is still captured.
        const ProgramOutcome outcome = Run(arguments, "", {}, "/dev/full");
        // Status 1 stands for a run that failed although the command line and input were good;
        // those faults give 2.
        EXPECT_EQ(outcome.exitStatus, 1) << arguments[0];
        EXPECT_EQ(outcome.err, err);
    }
}

// The sample that outgrows the memory there is: an error, no report.
TEST_F(ReplayCommandTest, RunningOutOfMemoryIsAnErrorNotTheEndOfInput) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
    // The limit leaves room for a few million taps of one sample, of the
    // 40 million offered.
    const ProgramOutcome outcome = RunProgram(
        {.arguments = {"sh", "-c", "ulimit -v 120000 && seq 0 40000000 | \"$0\" --replay -",
                       PULMETRA_BINARY}});
    // A pipeline's status is that of its last command, here the program and not seq. The numbers
    // are 1 ms apart, so no gap ends the sample and it grows until memory runs out.
    EXPECT_EQ(outcome.exitStatus, 1) << outcome.err;
    // The line reached depends on how memory is used, so the number between this start and the end
    // checked below is left open.
    EXPECT_TRUE(outcome.err.starts_with("pulmetra: standard input:")) << outcome.err;
    EXPECT_TRUE(outcome.err.ends_with(": out of memory\n")) << outcome.err;
    // The taps held so far must not be reported as if the sample had ended normally.
    EXPECT_EQ(outcome.out, "");
}

} // namespace

} // namespace pulmetra
