#pragma once

#include "terminal/KeyDecoder.h"
#include "terminal/PollSource.h"
#include "terminal/SignalPipe.h"
#include "terminal/TerminalModeGuard.h"
#include "terminal/TerminalScreen.h"
#include "terminal/TerminalSession.h"

#include <chrono>
#include <optional>
#include <string>

namespace pulmetra {

// How a terminal session ended.
struct LoopEnd {
    int status = 0;
    std::string error; // empty unless it ended on a fault
};

// Waits on the keys, the signals and the poll source at once, so that no key
// waits for a poll nor a poll for a key, and hands each to the session.
class TerminalLoop {
public:
    TerminalLoop(int inputFd, TerminalSession& session, TerminalScreen& screen,
                 TerminalModeGuard& mode, SignalPipe& signals, PollSource& polls);

    LoopEnd Run();

private:
    std::optional<LoopEnd> Step();
    std::optional<LoopEnd> HandleSignals();
    std::optional<LoopEnd> ReadKeys();
    std::optional<LoopEnd> Handle(KeyCommand command);
    void RunDuePolls();
    void Suspend();
    int EscapeWaitMs() const;

    const int FInputFd;
    TerminalSession& FSession;
    TerminalScreen& FScreen;
    TerminalModeGuard& FMode;
    SignalPipe& FSignals;
    PollSource& FPolls;
    KeyDecoder FKeys;
    std::chrono::steady_clock::time_point FEscapeDeadline;
};

} // namespace pulmetra
