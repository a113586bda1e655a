// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal/TerminalSession.h"
#include "tests/support/ProgramRun.h"
#include "tests/terminal/posix/PtyProcess.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace pulmetra {

namespace {

using Lines = std::vector<std::string>;
using Attach = PtyProcess::Attach;

const std::string kHint(TerminalSession::kKeyHint);

// The 3 is the descriptor on which PtyProcess puts the read end of the poll pipe. Time stands
// still between calls of Polls(), and each byte sent moves it by 100 ms, so the tests can name
// exact times.
PtyProcess::Options Simulated(std::vector<std::string> environment = {}) {
    return {{TERMINAL_DRIVER, "--poll-fd", "3"},
            Attach::ControllingTerminal,
            true,
            std::move(environment)};
}

// The driver runs on its own timer here. There is no poll pipe, so Polls() cannot be used with
// these options.
PtyProcess::Options RealClock(Attach attach = Attach::ControllingTerminal) {
    return {{TERMINAL_DRIVER}, attach, false, {}};
}

bool Contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

// A failed ASSERT leaves this function but not the test that called it. WIFEXITED comes before the
// status because a program killed by a signal has no exit status to compare.
void ExpectExit(PtyProcess& program, int status) {
    const auto ended = program.WaitForExit();
    ASSERT_TRUE(ended) << "still running";
    ASSERT_TRUE(WIFEXITED(*ended)) << "wait status " << *ended;
    EXPECT_EQ(WEXITSTATUS(*ended), status);
}

// Works after the program has ended too, as the modes are read through the test's own end of the
// terminal.
void ExpectModesAsBefore(const PtyProcess& program) {
    EXPECT_EQ(ModesText(program.Modes()), ModesText(program.ModesBefore()));
}

TEST(TerminalPtyTest, KeysTickAndAFinishedSampleReportsAboveTheStatusLine) {
    PtyProcess program(Simulated());
    ASSERT_TRUE(program.WaitForLastLine("00:00:00.000  Ticks: 0"));
    EXPECT_TRUE(KeyModeSet(program.Modes())) << ModesText(program.Modes());

    // Arrow and function keys start like Esc but do not quit.
    program.Type("\x1b[A\x1bOP");
    // The count of 1 that follows also shows that no byte of the two key sequences was taken for a
    // tick.
    program.Type("t");
    ASSERT_TRUE(program.WaitForLastLine("00:00:00.000  Ticks: 1"));
    program.Polls(6);
    ASSERT_TRUE(program.WaitForLastLine("00:00:00.600  Ticks: 1"));
    program.Type("T");
    ASSERT_TRUE(program.WaitForLastLine("00:00:00.600  Ticks: 2"));
    program.Polls(5);
    ASSERT_TRUE(program.WaitForLastLine("00:00:01.100  Ticks: 2"));
    // Ticks at 0, 600 and 1100 ms give 1100 / 2 = 550 ms a beat, so 109.1 BPM.
    program.Type(" ");
    ASSERT_TRUE(program.WaitForLastLine("00:00:01.100  Ticks: 3  109.1 ± 72.8 BPM"));
    program.Polls(7);
    ASSERT_TRUE(program.WaitForLastLine("00:00:01.800  Ticks: 3  109.1 ± 72.8 BPM"));
    // The running tempo matches a least-squares line through the ticks at 0, 600, 1100 and 1800
    // ms: its slope is 2950 / 5 = 590 ms, and 60000 / 590 = 101.7. The finished report goes by the
    // length instead: 1800 / 3 = 600 ms, so 100.00.
    program.Type("\r");
    ASSERT_TRUE(program.WaitForLastLine("00:00:01.800  Ticks: 4  101.7 ± 19.6 BPM"));
    EXPECT_TRUE(
        Contains(program.Output(), "\x1b[32m00:00:01.800  Ticks: 4  101.7 ± 19.6 BPM\x1b[0m"))
        << "green while capturing";

    program.Polls(20);
    ASSERT_TRUE(program.WaitForLastLine("00:00:03.800  Ticks: 4  101.7 ± 19.6 BPM"))
        << "a gap of exactly 2000 ms keeps the sample going";
    // Now 2100 ms have passed since the tick at 1800. The sample ends, and the status goes back
    // from the running time to the sample's length.
    program.Polls(1);
    ASSERT_TRUE(program.WaitForLastLine("00:00:01.800  Ticks: 4"));
    // On a steady 600 ms beat just the tick at 1100 is off, by -100 ms. Spread over three
    // intervals that is -33 ms, and 5.6 % of the beat is shown as 5.
    Lines screen = {
        kHint,
        "",
        "Finished sample:",
        "Length: 1800 ms",
        "Tick count: 4",
        "Estimated BPM: 100.00",
        "Estimated tact: 600 ms",
        "Average square deviation: 33 ms (5 %)",
        "Average linear deviation: 33 ms (5 %)",
        "Average absolute deviation: -33 ms (-5 %)",
        "00:00:01.800  Ticks: 4",
    };
    EXPECT_EQ(program.Screen(), screen);
    EXPECT_TRUE(program.Output().ends_with("\r00:00:01.800  Ticks: 4\x1b[J\r"))
        << "idle, not green";

    // A sample still running at quit goes without a report.
    program.Type("t");
    // The new sample starts its count at 1, while the time stays at the old length because no poll
    // has come since.
    ASSERT_TRUE(program.WaitForLastLine("00:00:01.800  Ticks: 1"));
    program.Type("q");
    ExpectExit(program, 0);
    // Apart from the status line the screen has to be the same as before, so a second report would
    // show up here.
    screen.back() = "00:00:01.800  Ticks: 1";
    EXPECT_EQ(program.Screen(), screen);
    ExpectModesAsBefore(program);
}

// A source whose inputs change (a server gone, a pad plugged in) says so on a
// line of its own above the status line, after the taps it sent before.
TEST(TerminalPtyTest, ASourceThatChangesItsInputsSaysSo) {
    PtyProcess program({{TERMINAL_DRIVER, "--poll-fd", "3", "--source-taps", "0", "--then-inputs",
                         "MIDI: the pad went away"},
                        Attach::ControllingTerminal,
                        true,
                        {}});
    // The tap and the message come from a thread of the source's own, so the wait is for the state
    // in which both are on the screen.
    ASSERT_TRUE(program.WaitUntil([&] {
        const Lines screen = program.Screen();
        return screen.size() >= 3 && screen[2] == "MIDI: the pad went away" &&
               Contains(screen.back(), "Ticks: 1");
    })) << program.Output();
    EXPECT_EQ(program.Screen()[0], "Fake pad");
    EXPECT_EQ(program.Screen()[1], kHint);
    program.Type("q");
    ExpectExit(program, 0);
}

// A tap source's taps reach the session on its own thread with the times the
// source gave them: the session's clock stands at the start while the four
// taps, from 1.5 s before it, come in.
TEST(TerminalPtyTest, ATapSourceTapsWithItsOwnTimes) {
    PtyProcess program({{TERMINAL_DRIVER, "--poll-fd", "3", "--source-taps", "-1500,-1000,-500,0"},
                        Attach::ControllingTerminal,
                        true,
                        {}});
    // The taps are 500 ms apart by their own times, hence 120.0 BPM. Timed by the session's clock,
    // which has not moved yet, they would fall together and have no tempo.
    ASSERT_TRUE(program.WaitUntil([&] {
        const Lines screen = program.Screen();
        return !screen.empty() && Contains(screen.back(), "Ticks: 4  120.0");
    })) << program.Output();
    // 20 polls bring the clock to 2000 ms. The first tap lies at -1500, so the running time reads
    // 3500 ms.
    program.Polls(20);
    ASSERT_TRUE(program.WaitForLastLine("00:00:03.500  Ticks: 4  120.0 ± 0.0 BPM"))
        << "2000 ms after the last tap's own time: still capturing; " << program.Screen().back();
    // 2100 ms after the last tap the sample ends, and the time shown becomes its length, from
    // -1500 to 0.
    program.Polls(1);
    ASSERT_TRUE(program.WaitForLastLine("00:00:01.500  Ticks: 4"));
    const Lines screen = {
        "Fake pad",
        kHint,
        "",
        "Finished sample:",
        "Length: 1500 ms",
        "Tick count: 4",
        "Estimated BPM: 120.00",
        "Estimated tact: 500 ms",
        "Average square deviation: 0 ms (0 %)",
        "Average linear deviation: 0 ms (0 %)",
        "Average absolute deviation: 0 ms (0 %)",
        "00:00:01.500  Ticks: 4",
    };
    EXPECT_EQ(program.Screen(), screen);
    program.Type("q");
    ExpectExit(program, 0);
}

TEST(TerminalPtyTest, TempoAndColourFollowTheEnvironment) {
    // The ticks are the same in each case, at 0, 500 and 1100 ms, so what differs comes from the
    // environment: the decimal separator, the plus-minus sign and the colour.
    const struct {
        std::vector<std::string> environment;
        std::string statusLine;
        bool colour;
    } cases[] = {
        {{}, "00:00:01.100  Ticks: 3  109.1 ± 72.8 BPM", true},
        {{"LC_ALL=C"}, "00:00:01.100  Ticks: 3  109.1 +/- 72.8 BPM", true},
        {{"LC_ALL=de_DE.UTF-8", "LOCPATH=" TEST_LOCPATH, "NO_COLOR=1"},
         "00:00:01.100  Ticks: 3  109,1 ± 72,8 BPM",
         false},
        // An empty NO_COLOR does not count.
        {{"NO_COLOR="}, "00:00:01.100  Ticks: 3  109.1 ± 72.8 BPM", true},
    };
    for (const auto& c : cases) {
        PtyProcess program(Simulated(c.environment));
        SCOPED_TRACE(c.statusLine);
        // Each step waits for the last: keys and polls come down two roads.
        ASSERT_TRUE(program.WaitForLastLine("00:00:00.000  Ticks: 0"));
        program.Type("t");
        ASSERT_TRUE(program.WaitForLastLine("00:00:00.000  Ticks: 1"));
        program.Polls(5);
        ASSERT_TRUE(program.WaitForLastLine("00:00:00.500  Ticks: 1"));
        program.Type("t");
        ASSERT_TRUE(program.WaitForLastLine("00:00:00.500  Ticks: 2"));
        program.Polls(6);
        ASSERT_TRUE(program.WaitForLastLine("00:00:01.100  Ticks: 2"));
        program.Type("t");
        EXPECT_TRUE(program.WaitForLastLine(c.statusLine));
        // Searches the whole output of the run for the sequence that switches to green, so one
        // coloured status line anywhere fails a case without colour.
        EXPECT_EQ(Contains(program.Output(), "\x1b[32m"), c.colour);
        program.Type("q");
        ExpectExit(program, 0);
    }
}

// The lines of text as a screen columns wide shows them.
Lines Wrapped(const Lines& lines, std::size_t columns) {
    Lines rows;
    for (const std::string& line : lines) {
        // The test for start == 0 gives an empty line its one row. 25 characters on 10 columns
        // make rows from 0, 10 and 20, while exactly 10 make one row and no empty second.
        for (std::size_t start = 0; start == 0 || start < line.size(); start += columns) {
            std::string row = line.substr(start, columns);
            // On a row of blanks find_last_not_of returns npos, and npos + 1 wraps to 0, so the
            // row becomes empty.
            row.erase(row.find_last_not_of(' ') + 1);
            rows.push_back(row);
        }
    }
    return rows;
}

TEST(TerminalPtyTest, ResizeCutsTheStatusLineAndLeavesNoPiecesOfTheOldOne) {
    PtyProcess program(Simulated());
    ASSERT_TRUE(program.WaitForLastLine("00:00:00.000  Ticks: 0"));
    program.Type("t");
    ASSERT_TRUE(program.WaitForLastLine("00:00:00.000  Ticks: 1"));
    program.Polls(5);
    ASSERT_TRUE(program.WaitForLastLine("00:00:00.500  Ticks: 1"));
    program.Type("t");
    ASSERT_TRUE(program.WaitForLastLine("00:00:00.500  Ticks: 2"));
    program.Polls(6);
    ASSERT_TRUE(program.WaitForLastLine("00:00:01.100  Ticks: 2"));
    program.Type("t");
    ASSERT_TRUE(program.WaitForLastLine("00:00:01.100  Ticks: 3  109.1 ± 72.8 BPM"));

    // The screen rewraps the 40 columns of the old line into four rows.
    program.Resize(10);
    // Nine characters on ten columns, and below fifteen on sixteen: the status line leaves the
    // last column free.
    ASSERT_TRUE(program.WaitForLastLine("00:00:01."));
    // The comparison takes in the whole screen, so a row left over from the old, rewrapped status
    // line would make it fail.
    EXPECT_EQ(program.Screen(), Wrapped({kHint, "00:00:01."}, 10));
    program.Resize(16);
    ASSERT_TRUE(program.WaitForLastLine("00:00:01.100  T"));
    // The next redraw has to keep to the new width as well, not just the one that the resize
    // brought about.
    program.Polls(1);
    ASSERT_TRUE(program.WaitForLastLine("00:00:01.200  T"));
    EXPECT_EQ(program.Screen(), Wrapped({kHint, "00:00:01.200  T"}, 16));
    program.Type("q");
    ExpectExit(program, 0);
}

TEST(TerminalPtyTest, TerminalWithoutEscapesShowsTheSameWithoutAny) {
    // A finished sample, with the status line giving way to its report.
    const auto session = [](PtyProcess& program) {
        // The lambda returns a value, and ASSERT macros can stand only in functions that return
        // void, so these are EXPECTs.
        EXPECT_TRUE(program.WaitForLastLine("00:00:00.000  Ticks: 0"));
        program.Type("t");
        EXPECT_TRUE(program.WaitForLastLine("00:00:00.000  Ticks: 1"));
        program.Polls(5);
        EXPECT_TRUE(program.WaitForLastLine("00:00:00.500  Ticks: 1"));
        program.Type("t");
        EXPECT_TRUE(program.WaitForLastLine("00:00:00.500  Ticks: 2"));
        // 2100 ms without a tick end the sample.
        program.Polls(21);
        // The idle status line reads the same as the one before the polls, so waiting for its text
        // alone could succeed too early. The report's lines above it show that the sample is
        // finished.
        EXPECT_TRUE(program.WaitUntil([&] {
            const Lines screen = program.Screen();
            return screen.size() > 2 && screen.back() == "00:00:00.500  Ticks: 2";
        }));
        program.Type("q");
        ExpectExit(program, 0);
        ExpectModesAsBefore(program);
        return program.Screen();
    };
    PtyProcess withEscapes(Simulated());
    const Lines screen = session(withEscapes);
    // The run with escapes is the measure for the others, so it is checked first to hold a report
    // at all; equal screens without one would prove little.
    ASSERT_GT(screen.size(), 4u);
    EXPECT_EQ(screen[2], "Finished sample:");
    for (const char* term : {"TERM=dumb", "TERM=unknown", "TERM"}) {
        SCOPED_TRACE(term);
        PtyProcess program(Simulated({term}));
        EXPECT_EQ(session(program), screen);
        // Looks at the raw bytes, since an escape sequence that the screen obeys leaves no trace
        // in its lines.
        EXPECT_FALSE(Contains(program.Output(), "\x1b"));
    }
}

TEST(TerminalPtyTest, EveryQuitGivesTheTerminalItsModesBack) {
    // Quitting by key ends with status 0, quitting by signal with 128 plus its number, such as 130
    // for SIGINT. Ctrl-C counts as a key: with ISIG off the terminal passes it on as byte 3 and
    // sends no signal.
    const struct {
        const char* name;
        std::string keys;
        int signal;
        int status;
    } cases[] = {
        {"q", "q", 0, 0},
        {"Esc", "\x1b", 0, 0},
        {"Ctrl-C", "\x03", 0, 0},
        {"Ctrl-D", "\x04", 0, 0},
        {"SIGINT", "", SIGINT, 128 + SIGINT},
        {"SIGTERM", "", SIGTERM, 128 + SIGTERM},
        {"SIGHUP", "", SIGHUP, 128 + SIGHUP},
        {"SIGQUIT", "", SIGQUIT, 128 + SIGQUIT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtyProcess program(RealClock());
        ASSERT_TRUE(program.WaitForLastLine("00:00:00.000  Ticks: 0"));
        // Shows that the modes really were changed; otherwise finding them as before at the end
        // would mean nothing.
        EXPECT_TRUE(KeyModeSet(program.Modes())) << ModesText(program.Modes());
        program.Type("t");
        ASSERT_TRUE(program.WaitForLastLine("00:00:00.000  Ticks: 1"));
        // Signal 0 marks a case that quits by its keys.
        if (c.signal != 0) {
            program.Signal(c.signal);
        } else {
            program.Type(c.keys);
        }
        ExpectExit(program, c.status);
        ExpectModesAsBefore(program);
        EXPECT_TRUE(program.Output().ends_with("\x1b[J\r\r\n"))
            << "the status line is ended for the shell's prompt";
    }
}

// The one child of a process, such as the program a shell runs.
pid_t OnlyChildOf(pid_t parent) {
    // The kernel lists children by thread, and the main thread's id is that of the process, so the
    // same number stands twice in the path.
    const std::string task = std::to_string(parent);
    std::ifstream children("/proc/" + task + "/task/" + task + "/children");
    pid_t child = -1;
    children >> child;
    return child;
}

// dash, unlike bash, leaves the terminal as a program that died left it.
PtyProcess::Options UnderDash(const std::string& script,
                              std::vector<std::string> environment = {}) {
    // With -c, the argument after the script becomes its $0. The script can so run the driver as
    // "$0" without having its path pasted into the text.
    return {{"/bin/dash", "-c", script, TERMINAL_DRIVER},
            Attach::ControllingTerminal,
            false,
            std::move(environment)};
}

// Tries each signal twice: sent to the driver directly, to see how it dies, and to a driver run by
// dash, to see what state the shell finds the terminal in.
TEST(TerminalPtyTest, EverySignalThatEndsTheProcessGivesTheTerminalBackFirst) {
    // Some of these dump core by default; the dumps would only litter.
    rlimit savedCore{};
    getrlimit(RLIMIT_CORE, &savedCore);
    // Child processes inherit the limit. The hard limit stays as it was, because without
    // privileges a lowered one could not be raised again at the end.
    const rlimit noCore{0, savedCore.rlim_max};
    setrlimit(RLIMIT_CORE, &noCore);
    const int signals[] = {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,  SIGXCPU,
                           SIGXFSZ, SIGABRT, SIGPOLL, SIGSYS,    SIGRTMIN, SIGRTMAX};
    for (const int signal : signals) {
        SCOPED_TRACE(strsignal(signal));
        {
            PtyProcess program(RealClock());
            ASSERT_TRUE(program.WaitForLastLine("00:00:00.000  Ticks: 0"));
            program.Type("t");
            ASSERT_TRUE(program.WaitForLastLine("00:00:00.000  Ticks: 1"));
            program.Signal(signal);
            const auto ended = program.WaitForExit();
            ASSERT_TRUE(ended) << "still running";
            // Unlike the quitting signals, which end in an exit status, these have to kill the
            // process, so that its parent sees the true cause.
            EXPECT_TRUE(WIFSIGNALED(*ended) && WTERMSIG(*ended) == signal)
                << "wait status " << *ended;
            ExpectModesAsBefore(program);
        }
        // The echo after the driver makes the shell stay on as its parent and report the status.
        PtyProcess program(UnderDash(R"("$0"; echo "exit status $?")"));
        ASSERT_TRUE(program.WaitForLastLine("00:00:00.000  Ticks: 0"));
        // Pid() is the shell here, so the signal has to go to its child. The wait above makes sure
        // that the driver is running by then.
        kill(OnlyChildOf(program.Pid()), signal);
        // A shell gives the status of a killed program as 128 plus the signal's number.
        const std::string status = "exit status " + std::to_string(128 + signal);
        ASSERT_TRUE(program.WaitForLastLine(status));
        // This 0 is the shell's own, from its echo.
        ExpectExit(program, 0);
        ExpectModesAsBefore(program);
        // The status line is ended before the shell has its say.
        const Lines screen = program.Screen();
        ASSERT_GE(screen.size(), 3u);
        EXPECT_EQ(screen[1], "00:00:00.000  Ticks: 0") << testing::PrintToString(program.Output());
    }
    setrlimit(RLIMIT_CORE, &savedCore);
}

TEST(TerminalPtyTest, QuitDiscardsTheRestOfAPaste) {
    PtyProcess program(Simulated());
    ASSERT_TRUE(program.WaitForLastLine("00:00:00.000  Ticks: 0"));
    // The two t and the space tick and the q quits, so what follows would be run as commands if it
    // reached a shell.
    std::string paste = "tt q\n";
    for (int line = 0; line < 40; ++line) {
        paste += "echo pasted >> paste.txt\n";
    }
    // 5 + 40 * 25 = 1005 bytes fit into the terminal's input queue, so one write takes the whole
    // paste.
    program.Type(paste);
    ExpectExit(program, 0);
    EXPECT_EQ(program.PendingInput(), 0);
    ExpectModesAsBefore(program);
}

TEST(TerminalPtyTest, QuitDiscardsAPasteHandedOverInPieces) {
    // Far more than the terminal holds: it comes in pieces, each as soon as
    // the one before is gone, and its tail must not reach the shell either.
    PtyProcess program(Simulated());
    ASSERT_TRUE(program.WaitForLastLine("00:00:00.000  Ticks: 0"));
    const std::string paste = "tq" + std::string(100'000, '#') + "\necho pasted >> paste.txt\n";
    // The call can return the full size only if the program goes on emptying the queue after the
    // q, which is the second byte.
    EXPECT_EQ(program.TypeAsRoomComes(paste), paste.size());
    ExpectExit(program, 0);
    ExpectModesAsBefore(program);
    // Reading up to a mark typed behind the paste finds bytes that were still on their way when
    // the program ended.
    EXPECT_EQ(program.InputLeftOver().size(), 0u);
}

TEST(TerminalPtyTest, WriteFailureIsReportedOnALineOfItsOwnWithItsCause) {
    // Writes to /dev/full fail with "no space left"; >&- starts the driver with descriptor 1
    // closed, a number the next opened file would be given.
    const struct {
        const char* redirection;
        const char* error;
    } cases[] = {
        {">/dev/full", "pulmetra: cannot write to standard output: No space left on device"},
        // Closed: the poll timer must not take its place.
        {">&-", "pulmetra: cannot write to standard output: Bad file descriptor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.redirection);
        // exec: the driver itself, with the poll pipe the shell passes on.
        PtyProcess program(
            {{"/bin/dash", "-c", std::string(R"(exec "$0" --poll-fd 3 )") + c.redirection,
              TERMINAL_DRIVER},
             Attach::ControllingTerminal,
             true,
             {}});
        // Hint and status line reach the terminal although standard output leads elsewhere, so the
        // session runs normally until it has a report to write.
        ASSERT_TRUE(program.WaitForLastLine("00:00:00.000  Ticks: 0"));
        program.Type("t");
        ASSERT_TRUE(program.WaitForLastLine("00:00:00.000  Ticks: 1"));
        // 2100 ms end the sample, and writing its report is what fails and ends the program with
        // status 1.
        program.Polls(21);
        ExpectExit(program, 1);
        EXPECT_EQ(program.Screen(), (Lines{kHint, "00:00:00.000  Ticks: 1", c.error}));
        ExpectModesAsBefore(program);
    }
}

// Both ways have to end in the same status, 128 + SIGHUP = 129, whether the kernel sends the
// signal or the program just finds its input at an end.
TEST(TerminalPtyTest, AHangUpEndsTheSessionAsItsSignalDoes) {
    // In a process group of its own no SIGHUP comes: the input ends.
    for (const Attach attach : {Attach::OwnProcessGroup, Attach::ControllingTerminal}) {
        SCOPED_TRACE(attach == Attach::OwnProcessGroup ? "own process group" : "controlling");
        PtyProcess program(RealClock(attach));
        ASSERT_TRUE(program.WaitForLastLine("00:00:00.000  Ticks: 0"));
        program.HangUp();
        ExpectExit(program, 128 + SIGHUP);
    }
}

TEST(TerminalPtyTest, StopGivesTheTerminalBackAndContinueTakesItAgain) {
    const struct {
        const char* name;
        std::string keys;
        int signal;
    } cases[] = {
        {"Ctrl-Z", "\x1a", 0},
        {"SIGTSTP", "", SIGTSTP},
        // Cannot be caught: the shell puts its own modes back, and the
        // continue must take the terminal again all the same.
        {"SIGSTOP", "", SIGSTOP},
    };
    // As leader of a session of its own the program would be in an orphaned process group, where
    // the stop by SIGTSTP is discarded. One program goes through the cases in turn, so each stop
    // but the first follows a continue.
    PtyProcess program(RealClock(Attach::OwnProcessGroup));
    ASSERT_TRUE(program.WaitForLastLine("00:00:00.000  Ticks: 0"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.signal != 0) {
            program.Signal(c.signal);
        } else {
            // With ISIG off, Ctrl-Z arrives as a byte, and the program has to stop itself.
            program.Type(c.keys);
        }
        ASSERT_TRUE(program.WaitForStop());
        if (c.signal == SIGSTOP) {
            // The test plays the shell's part here, as the program had no chance to restore the
            // modes.
            program.SetModes(program.ModesBefore());
        }
        ExpectModesAsBefore(program);
        program.Signal(SIGCONT);
        // The modes come back some time after SIGCONT is sent, so they are waited for, not read
        // once.
        EXPECT_TRUE(program.WaitUntil([&] { return KeyModeSet(program.Modes()); }))
            << ModesText(program.Modes());
    }
    program.Type("t");
    EXPECT_TRUE(program.WaitForLastLine("00:00:00.000  Ticks: 1"));
    program.Type("q");
    ExpectExit(program, 0);
    ExpectModesAsBefore(program);
}

TEST(TerminalPtyTest, InputThatIsNotATerminalIsRefusedInOneLine) {
    const ProgramOutcome outcome = RunProgram({.arguments = {TERMINAL_DRIVER}});
    EXPECT_EQ(outcome.exitStatus, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_TRUE(outcome.err.starts_with("pulmetra: ")) << outcome.err;
    EXPECT_TRUE(Contains(outcome.err, "not a terminal")) << outcome.err;
    // One line feed in total, together with the one at the end checked below, means exactly one
    // line.
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    EXPECT_TRUE(outcome.err.ends_with("\n"));
}

// The program itself: its --terminal option, and the terminal standing in
// for a window that cannot open.
const std::vector<std::string> kNoDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

TEST(TerminalCommandTest, TerminalOptionTapsInTheTerminal) {
    PtyProcess program({{PULMETRA_BINARY, "--terminal"}, Attach::ControllingTerminal, false, {}});
    ASSERT_TRUE(program.WaitForLastLine("00:00:00.000  Ticks: 0"));
    EXPECT_EQ(program.Screen(), (Lines{kHint, "00:00:00.000  Ticks: 0"}));
    program.Type("t");
    ASSERT_TRUE(program.WaitForLastLine("00:00:00.000  Ticks: 1"));
    program.Type("q");
    ExpectExit(program, 0);
    ExpectModesAsBefore(program);
}

TEST(TerminalCommandTest, WithoutADisplayTheTerminalStandsInAfterSayingWhy) {
    PtyProcess program({{PULMETRA_BINARY}, Attach::ControllingTerminal, false, kNoDisplay});
    ASSERT_TRUE(program.WaitForLastLine("00:00:00.000  Ticks: 0"));
    const Lines screen = program.Screen();
    ASSERT_GE(screen.size(), 3u);
    EXPECT_TRUE(screen[0].starts_with("pulmetra: ")) << screen[0];
    // Counted from the end, because the reason on top may fill more than one row.
    EXPECT_EQ(screen[screen.size() - 2], kHint);
    // The reason may be wider than the screen, but it is one line.
    const std::string& output = program.Output();
    // Counts line feeds in the raw output up to the hint, where the wrapping of a long reason adds
    // none.
    EXPECT_EQ(std::count(output.begin(), output.begin() + output.find(kHint), '\n'), 1);
    program.Type("q");
    ExpectExit(program, 0);
    ExpectModesAsBefore(program);
}

TEST(TerminalCommandTest, WithoutATerminalTheProgramRefusesInOneLine) {
    const struct {
        std::vector<std::string> command;
        std::string_view says;
    } cases[] = {
        {{PULMETRA_BINARY, "--terminal"}, "not a terminal"},
        // The window's own complaint, which is not ours to word.
        {{PULMETRA_BINARY}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.back());
        // RunProgram gives the program no terminal, and the environment gives it no display, so
        // neither front end can start.
        const ProgramOutcome outcome =
            RunProgram({.arguments = c.command, .environment = kNoDisplay});
        EXPECT_EQ(outcome.exitStatus, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_TRUE(outcome.err.starts_with("pulmetra: ")) << outcome.err;
        EXPECT_TRUE(Contains(outcome.err, c.says)) << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    }
}

} // namespace

} // namespace pulmetra
