// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal/win32/ConsoleLoop.h"

#include "capture/ExitStatus.h"
#include "capture/TapCapture.h"
#include "platform/StandardStreams.h"
#include "platform/SystemError-win32.h"
#include "terminal/PollSchedule.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace pulmetra {

namespace {

constexpr int kQuitStatus = ExitCode(ExitStatus::Success);
constexpr int kFaultStatus = ExitCode(ExitStatus::Failure);

// Callers pass GetLastError() as an argument, so the code is read before the string building here
// can overwrite it.
ConsoleLoopEnd Fault(std::string_view what, DWORD error) {
    return {kFaultStatus, std::string(what) + ": " + SystemErrorFromWindows(error).message()};
}

std::string_view OutputName(HANDLE handle) {
    // Handles are compared by value, so if both streams share one handle the name given is
    // standard output.
    if (handle == StandardOutput()) {
        return "standard output";
    }
    if (handle == StandardError()) {
        return "standard error";
    }
    return "the output";
}

// Monotonic, for pacing the polls; the taps take the engine's own clock.
std::int64_t TickMs() {
    // The 64-bit count does not wrap after some 49.7 days as the 32-bit GetTickCount() does.
    return static_cast<std::int64_t>(GetTickCount64());
}

ConsoleKeyRecord KeyRecord(const KEY_EVENT_RECORD& key) {
    return {key.bKeyDown != 0, key.wVirtualKeyCode, static_cast<char16_t>(key.uChar.UnicodeChar)};
}

} // namespace

ConsoleLoop::ConsoleLoop(HANDLE input, TerminalSession& session, TerminalScreen& screen,
                         const ConsoleOutput& output, const ConsoleControlHandler& control)
    : FInput(input), FSession(session), FScreen(screen), FOutput(output), FControl(control) {}

// Runs until an output fault, a failed wait, a control event or ReadRecords() gives an end. Output
// is checked at the top of each pass, so a write that failed in Start(), a poll or a key is
// reported before the next wait.
ConsoleLoopEnd ConsoleLoop::Run() {
    FSession.Start();
    PollSchedule polls(TapCapture::kPollIntervalMs, TickMs());
    while (true) {
        if (FOutput.Failed()) {
            return Fault("cannot write to " + std::string(OutputName(FOutput.FailedHandle())),
                         FOutput.Error());
        }
        // The order matters: when both are signalled the wait returns the lowest index, so a
        // control event comes before keys, and the input is index 1 below.
        const std::array<HANDLE, 2> handles = {FControl.Event(), FInput};
        const DWORD woken =
            WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE,
                                   static_cast<DWORD>(polls.WaitMs(TickMs())));
        if (woken == WAIT_FAILED) {
            return Fault("cannot wait for keys", GetLastError());
        }
        // Checked whatever ended the wait, a timeout included; Ctrl+C gives 128 + 2 = 130.
        if (const std::optional<int> status = FControl.Status()) {
            return {*status, {}};
        }
        // Polls before keys, as the terminal on POSIX runs them: a key read
        // now is a tap now.
        if (polls.TakeDue(TickMs())) {
            FSession.Poll();
        }
        // ReadConsoleInputW blocks while no record is waiting, so reading after a mere timeout
        // would hold up the polls.
        if (woken == WAIT_OBJECT_0 + 1) {
            if (auto end = ReadRecords()) {
                return *end;
            }
        }
    }
}

// Takes at most 64 records a call. Any left keep the input signalled, so with 100 waiting the next
// pass reads the other 36, after any due poll.
std::optional<ConsoleLoopEnd> ConsoleLoop::ReadRecords() {
    std::array<INPUT_RECORD, 64> records{};
    DWORD count = 0;
    if (ReadConsoleInputW(FInput, records.data(), static_cast<DWORD>(records.size()), &count) ==
        0) {
        return Fault("cannot read the keys", GetLastError());
    }
    for (DWORD i = 0; i < count; ++i) {
        const INPUT_RECORD& record = records[i];
        switch (record.EventType) {
        case KEY_EVENT: {
            const KeyCommand command = FKeys.Feed(KeyRecord(record.Event.KeyEvent));
            if (command == KeyCommand::Quit) {
                // Records after the quit key in this batch are already out of the console's buffer
                // and are dropped.
                return ConsoleLoopEnd{kQuitStatus, {}};
            }
            FSession.Handle(command);
            break;
        }
        case WINDOW_BUFFER_SIZE_EVENT:
            FScreen.UpdateWidth();
            FScreen.Redraw();
            break;
        case FOCUS_EVENT:
            // A key let go while another window has the focus sends no release here, so key state
            // must not outlast a focus change.
            FKeys.Reset();
            break;
        default:
            break;
        }
    }
    return std::nullopt;
}

} // namespace pulmetra
