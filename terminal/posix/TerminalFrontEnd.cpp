// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal/posix/TerminalFrontEnd.h"

#include "capture/ExitStatus.h"
#include "midi/MidiInputsText.h"
#include "midi/MidiListener.h"
#include "platform/EnvironmentLocale.h"
#include "platform/StandardStreams.h"
#include "terminal/TerminalScreen.h"
#include "terminal/TerminalSession.h"
#include "terminal/posix/DescriptorOutput.h"
#include "terminal/posix/IntervalTimer.h"
#include "terminal/posix/SignalPipe.h"
#include "terminal/posix/TapPipe.h"
#include "terminal/posix/TerminalLoop.h"
#include "terminal/posix/TerminalModeGuard.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <optional>
#include <utility>

namespace pulmetra {

namespace {

// MIDI taps into the loop's pipe while it lives.
class MidiTaps {
public:
    MidiTaps(MidiListener& midi, const TapPipe& pipe) : FMidi(midi) {
        FMidi.SetTapHandler([&pipe](std::int64_t pressTime) { pipe.Push(pressTime); });
    }
    ~MidiTaps() { FMidi.SetTapHandler({}); }

    MidiTaps(const MidiTaps&) = delete;
    MidiTaps& operator=(const MidiTaps&) = delete;

private:
    MidiListener& FMidi;
};

LoopEnd RunOnTerminal(Clock clock, PollSource& polls, MidiListener* midi = nullptr) {
    // Caught before the modes change, so that no signal can end the process
    // with the terminal left in them.
    SignalPipe signals{SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH, SIGPIPE};
    TerminalModeGuard mode(StandardInput(), &DescriptorOutput::EndStatusLineOnSignal);
    DescriptorOutput output(StandardScreenOutputs(), &SignalPipe::StopRequested);
    TerminalScreen screen(output);
    TerminalSession session(screen, std::move(clock), EnvironmentDecimalSeparator(),
                            EnvironmentPlusMinusSign());
    std::optional<TapPipe> taps;
    std::optional<MidiTaps> midiTaps;
    if (midi != nullptr) {
        if (const std::string inputs = MidiInputsText(midi->Inputs()); !inputs.empty()) {
            screen.PrintNotice(inputs);
        }
        midiTaps.emplace(*midi, taps.emplace());
    }
    return TerminalLoop(StandardInput(), session, screen, output, mode, signals, polls,
                        taps ? &*taps : nullptr)
        .Run();
}

bool InputIsTerminal() {
    if (IsTerminal(StandardInput())) {
        return true;
    }
    std::fputs("pulmetra: standard input is not a terminal; --terminal reads its keys from one "
               "(--replay reads recorded time stamps)\n",
               stderr);
    return false;
}

template <typename Body> int Finish(const Body& body) {
    LoopEnd end;
    try {
        end = body();
    } catch (const std::exception& error) {
        end = LoopEnd{ExitCode(ExitStatus::Failure), error.what()};
    }
    // Only now, with the terminal as it was, so that the message stands on
    // a line of its own.
    if (!end.error.empty()) {
        std::fprintf(stderr, "pulmetra: %s\n", end.error.c_str());
    }
    return end.status;
}

} // namespace

int RunTerminalFrontEnd(Clock clock, PollSource& polls) {
    GuardStandardDescriptors();
    if (!InputIsTerminal()) {
        return ExitCode(ExitStatus::BadUsage);
    }
    return Finish([&] { return RunOnTerminal(std::move(clock), polls); });
}

int RunTerminalFrontEnd(MidiListener* midi) {
    // Before the timer takes a descriptor that standard output left free.
    GuardStandardDescriptors();
    if (!InputIsTerminal()) {
        return ExitCode(ExitStatus::BadUsage);
    }
    return Finish([midi] {
        IntervalTimer timer{std::chrono::milliseconds(TapCapture::kPollIntervalMs)};
        return RunOnTerminal(&LocalTimeMs, timer, midi);
    });
}

bool TerminalsAvailable() {
    return IsTerminal(StandardInput()) && IsTerminal(StandardOutput());
}

} // namespace pulmetra
