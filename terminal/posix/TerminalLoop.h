// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "terminal/KeyDecoder.h"
#include "terminal/TerminalScreen.h"
#include "terminal/TerminalSession.h"
#include "terminal/posix/DescriptorOutput.h"
#include "terminal/posix/PollSource.h"
#include "terminal/posix/SignalPipe.h"
#include "terminal/posix/TapPipe.h"
#include "terminal/posix/TerminalModeGuard.h"

#include <chrono>
#include <optional>
#include <string>

namespace pulmetra {

// How a terminal session ended.
struct LoopEnd {
    int status = 0;
    std::string error; // empty unless it ended on a fault
};

// Waits on the keys, the signals, the poll source and the taps of other
// threads (sources, and word from the outputs) at once, so that no key waits for a poll nor a poll
// for a key, and hands each to the session.
class TerminalLoop {
public:
    TerminalLoop(int inputFd, TerminalSession& session, TerminalScreen& screen,
                 const DescriptorOutput& output, TerminalModeGuard& mode, SignalPipe& signals,
                 PollSource& polls, const TapPipe* taps = nullptr);

    LoopEnd Run();

private:
    std::optional<LoopEnd> Step();
    std::optional<LoopEnd> HandleSignals();
    std::optional<LoopEnd> ReadKeys();
    void TakeTaps();
    // What the sources listen on and the outputs send to, where it changed
    // since last shown; whether it was shown.
    bool ShowInputs();
    std::optional<LoopEnd> Handle(KeyCommand command);
    void RunDuePolls();
    void Suspend();
    int EscapeWaitMs() const;

    const int FInputFd;
    TerminalSession& FSession;
    TerminalScreen& FScreen;
    const DescriptorOutput& FOutput;
    TerminalModeGuard& FMode;
    SignalPipe& FSignals;
    PollSource& FPolls;
    const TapPipe* FTaps;
    KeyDecoder FKeys;
    std::string FShownInputs;
    std::chrono::steady_clock::time_point FEscapeDeadline;
};

} // namespace pulmetra
