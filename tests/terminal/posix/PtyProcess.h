// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/terminal/posix/VirtualScreen.h"

#include <chrono>
#include <csignal>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <termios.h>
#include <vector>

namespace pulmetra {

// A program run on a fresh pseudo-terminal, as a user would run it in a
// terminal window: the test types into it, reads its screen, signals it, and
// reads the terminal's modes from its own end.
class PtyProcess {
public:
    enum class Attach {
        // In a session of its own, the terminal being its controlling one, as
        // in a terminal window or over SSH.
        ControllingTerminal,
        // A process group of its own in the test's session: the terminal can
        // go away without a hang-up signal, and a stop is not ignored.
        OwnProcessGroup,
    };

    struct Options {
        std::vector<std::string> arguments; // the program first
        Attach attach = Attach::ControllingTerminal;
        // A pipe to the program's fd 3, written by Polls().
        bool pollPipe = false;
        // Over the test's environment, as TestEnvironment (ProgramRun.h)
        // takes them.
        std::vector<std::string> environment;
    };

    static constexpr std::chrono::seconds kPatience{10};

    explicit PtyProcess(const Options& options);
    ~PtyProcess();

    PtyProcess(const PtyProcess&) = delete;
    PtyProcess& operator=(const PtyProcess&) = delete;

    void Type(std::string_view bytes) const;
    // Types as a terminal hands a long paste over: as much as the terminal
    // takes, and more each time it has room again, until all is typed or no
    // room has come for a second. How many bytes were typed.
    std::size_t TypeAsRoomComes(std::string_view bytes) const;
    // One byte per poll down the poll pipe.
    void Polls(int count) const;
    void Signal(int signal) const;
    // The screen the test reads follows, rewrapping its lines.
    void Resize(unsigned short columns);
    // Closes the terminal's far end: the program's input ends.
    void HangUp();

    // What the next program to read the terminal (the shell) gets of what
    // was typed before: types a mark and reads up to it.
    std::string InputLeftOver() const;

    pid_t Pid() const { return FPid; }
    // Bytes typed but not yet read by anyone.
    int PendingInput() const;

    // Everything the program has written so far.
    const std::string& Output();
    std::vector<std::string> Screen();
    // Waits until the last line on the screen reads line.
    bool WaitForLastLine(std::string_view line);
    // Waits for the program to end; its wait status, or none if it did not.
    std::optional<int> WaitForExit();
    bool WaitForStop();
    // Waits until condition holds, reading the program's output meanwhile.
    template <typename Condition> bool WaitUntil(Condition condition) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            Drain(std::chrono::milliseconds(10));
        }
        return true;
    }

    termios Modes() const;
    // Sets the modes as a shell does for itself while a job is stopped.
    void SetModes(const termios& modes) const;
    const termios& ModesBefore() const { return FModesBefore; }

private:
    void Drain(std::chrono::milliseconds wait);

    int FMaster = -1;
    int FSlave = -1;
    int FPolls = -1;
    pid_t FPid = -1;
    bool FEnded = false;
    termios FModesBefore{};
    std::string FOutput;
    VirtualScreen FScreen;
};

// The termios settings as text, for comparisons that show what differs.
std::string ModesText(const termios& modes);
// Whether the keys reach the program one by one, unechoed.
bool KeyModeSet(const termios& modes);

} // namespace pulmetra
