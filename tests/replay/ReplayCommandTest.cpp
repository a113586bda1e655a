#include "replay/ReplayCommand.h"

#include "tests/support/ArgvArray.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace pulmetra {

namespace {

namespace fs = std::filesystem;

const std::string kWorkedExample = "\n"
                                   "Finished sample:\n"
                                   "Length: 2350 ms\n"
                                   "Tick count: 5\n"
                                   "Estimated BPM: 102.13\n"
                                   "Estimated tact: 588 ms\n"
                                   "Average square deviation: 12 ms (2 %)\n"
                                   "Average linear deviation: 19 ms (3 %)\n"
                                   "Average absolute deviation: 6 ms (1 %)\n";

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

class ReplayCommandTest : public testing::Test {
protected:
    fs::path Write(const std::string& name, const std::string& text) {
        fs::path path = FDir / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // Runs the real program with the given arguments, standard input and
    // extra environment.
    Outcome Run(std::vector<std::string> arguments, const std::string& input = "",
                std::vector<std::string> environment = {}) {
        const fs::path in = Write("stdin", input);
        const fs::path out = FDir / "stdout";
        const fs::path err = FDir / "stderr";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);

        arguments.insert(arguments.begin(), PULMETRA_BINARY);
        std::vector<char*> argv = ArgvArray(arguments);
        for (char** variable = environ; *variable != nullptr; ++variable) {
            environment.emplace_back(*variable);
        }
        std::vector<char*> envp = ArgvArray(environment);

        pid_t pid = 0;
        Outcome outcome;
        if (posix_spawn(&pid, PULMETRA_BINARY, &actions, nullptr, argv.data(), envp.data()) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        outcome.out = ReadAll(out);
        outcome.err = ReadAll(err);
        return outcome;
    }

    void SetUp() override {
        FDir = fs::temp_directory_path() /
               ("pulmetra-replay-" + std::to_string(getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(FDir);
    }
    void TearDown() override { fs::remove_all(FDir); }

    fs::path FDir;
};

TEST_F(ReplayCommandTest, PrintsTheWorkedExampleByteForByte) {
    const fs::path taps = Write("taps.txt", "# five taps\n0\n600\n  1150  \n\n1800\n2350");
    const Outcome outcome = Run({"--replay", taps.string()});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, kWorkedExample);
    EXPECT_EQ(outcome.err, "");
}

TEST_F(ReplayCommandTest, ReadsStandardInput) {
    const Outcome outcome = Run({"--replay", "-"}, "0\n600\n1150\n1800\n2350\n");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, kWorkedExample);
}

TEST_F(ReplayCommandTest, NoTimeStampsPrintNothing) {
    const Outcome outcome = Run({"--replay", "-"}, "# nothing yet\n\n");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "");
}

TEST_F(ReplayCommandTest, BadInputNamesFileAndLineAndPrintsNoReport) {
    // The first sample is complete before the fault; it must not be printed.
    const fs::path taps = Write("taps.txt", "0\n500\n1000\n\n9000\n9500\n9400\n");
    const Outcome outcome = Run({"--replay", taps.string()});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "pulmetra: " + taps.string() + ":7: time stamp goes backwards\n");

    const Outcome fromStdin = Run({"--replay", "-"}, "1\nlate\n");
    EXPECT_EQ(fromStdin.status, 2);
    EXPECT_EQ(fromStdin.err, "pulmetra: standard input:2: not a time stamp in ms: \"late\"\n");
}

TEST_F(ReplayCommandTest, UnreadableFilesAreErrors) {
    const Outcome missing = Run({"--replay", (FDir / "absent.txt").string()});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "pulmetra: " + (FDir / "absent.txt").string() +
                               ": cannot open: No such file or directory\n");

    const Outcome directory = Run({"--replay", FDir.string()});
    EXPECT_EQ(directory.status, 2);
    EXPECT_EQ(directory.err, "pulmetra: " + FDir.string() + ": cannot read: Is a directory\n");
}

TEST_F(ReplayCommandTest, WriteFailureIsNotSuccess) {
    std::ostringstream err;
    std::ostringstream out;
    out.setstate(std::ios::badbit);
    const fs::path taps = Write("taps.txt", "0\n500\n");
    EXPECT_EQ(RunReplayCommand(taps.string(), ".", out, err), 1);
    EXPECT_EQ(err.str(), "pulmetra: cannot write the report\n");
}

TEST_F(ReplayCommandTest, UsesTheDecimalSeparatorOfTheEnvironmentsLocale) {
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"LC_ALL=de_DE.UTF-8"}, "Estimated BPM: 102,13\n"},
        {{"LANG=de_DE.UTF-8"}, "Estimated BPM: 102,13\n"},
        {{"LANG=de_DE.UTF-8", "LC_NUMERIC=C"}, "Estimated BPM: 102.13\n"},
        {{"LC_ALL=C", "LC_NUMERIC=de_DE.UTF-8"}, "Estimated BPM: 102.13\n"},
        {{"LC_ALL=xx_NOWHERE.UTF-8"}, "Estimated BPM: 102.13\n"},
    };
    for (const auto& [locale, line] : cases) {
        std::vector<std::string> environment = {"LOCPATH=" TEST_LOCPATH,
                                                "LC_ALL=", "LANG=", "LC_NUMERIC="};
        environment.insert(environment.begin(), locale.begin(), locale.end());
        const Outcome outcome = Run({"--replay", "-"}, "0\n600\n1150\n1800\n2350\n", environment);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_NE(outcome.out.find(line), std::string::npos) << locale[0] << "\n" << outcome.out;
    }
}

struct UsageCase {
    std::vector<std::string> arguments;
    int status;
    const char* outStart;
    const char* errStart;
};

class CommandLineTest : public ReplayCommandTest, public testing::WithParamInterface<UsageCase> {};

TEST_P(CommandLineTest, AnswersWithTheRightStreamAndStatus) {
    const Outcome outcome = Run(GetParam().arguments);
    EXPECT_EQ(outcome.status, GetParam().status);
    EXPECT_TRUE(outcome.out.starts_with(GetParam().outStart)) << outcome.out;
    EXPECT_TRUE(outcome.err.starts_with(GetParam().errStart)) << outcome.err;
    EXPECT_EQ(outcome.out.empty() || outcome.err.empty(), true);
}

INSTANTIATE_TEST_SUITE_P(
    Usage, CommandLineTest,
    testing::Values(
        UsageCase{{"--help"}, 0, "Usage: pulmetra [options]", ""},
        UsageCase{{"--version"}, 0, "pulmetra " PULMETRA_VERSION "\n", ""},
        UsageCase{{"--bogus"}, 2, "", "pulmetra: Unknown option 'bogus'.\n"},
        UsageCase{{"--replay"}, 2, "", "pulmetra: Missing value after '--replay'.\n"},
        UsageCase{{"--replay", "-", "extra"}, 2, "", "pulmetra: unexpected argument 'extra'\n"}));

} // namespace

} // namespace pulmetra
