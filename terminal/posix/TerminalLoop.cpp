// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal/posix/TerminalLoop.h"

#include "capture/ExitStatus.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <string_view>
#include <unistd.h>

namespace pulmetra {

namespace {

constexpr int kQuitStatus = ExitCode(ExitStatus::Success);
constexpr int kFaultStatus = ExitCode(ExitStatus::Failure);
// As a shell reports a process ended by a signal.
constexpr int kSignalStatusBase = 128;

// A terminal that went away ends the session as its SIGHUP does.
LoopEnd HangUp() {
    return LoopEnd{kSignalStatusBase + SIGHUP, {}};
}

LoopEnd Fault(std::string_view what, int error) {
    return LoopEnd{kFaultStatus, std::string(what) + ": " + std::strerror(error)};
}

std::string_view OutputName(int fd) {
    switch (fd) {
    case STDOUT_FILENO:
        return "standard output";
    case STDERR_FILENO:
        return "standard error";
    default:
        return "the output";
    }
}

// Stops the process as a Ctrl-Z would have, and returns once it continues.
// In an orphaned process group the kernel ignores the stop, as it should.
void StopProcess() {
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    struct sigaction ours {};
    sigaction(SIGTSTP, &stop, &ours);
    raise(SIGTSTP);
    sigaction(SIGTSTP, &ours, nullptr);
}

} // namespace

TerminalLoop::TerminalLoop(int inputFd, TerminalSession& session, TerminalScreen& screen,
                           const DescriptorOutput& output, TerminalModeGuard& mode,
                           SignalPipe& signals, PollSource& polls, const TapPipe* taps)
    : FInputFd(inputFd), FSession(session), FScreen(screen), FOutput(output), FMode(mode),
      FSignals(signals), FPolls(polls), FTaps(taps) {}

LoopEnd TerminalLoop::Run() {
    ShowInputs();
    FSession.Start();
    while (true) {
        if (auto end = Step()) {
            return *end;
        }
    }
}

std::optional<LoopEnd> TerminalLoop::Step() {
    enum { kKeys, kSignals, kPolls, kTaps, kSources };
    // poll() passes over a negative descriptor.
    pollfd sources[kSources] = {{FInputFd, POLLIN, 0},
                                {FSignals.Fd(), POLLIN, 0},
                                {FPolls.Fd(), POLLIN, 0},
                                {FTaps != nullptr ? FTaps->Fd() : -1, POLLIN, 0}};
    if (poll(sources, kSources, EscapeWaitMs()) < 0 && errno != EINTR) {
        return Fault("cannot wait for keys", errno);
    }
    std::optional<LoopEnd> end;
    if (sources[kSignals].revents != 0) {
        end = HandleSignals();
    }
    // Taps before polls: a poll must not end a sample that a tap waiting
    // here, taken in time, still belongs to.
    if (!end && sources[kTaps].revents != 0) {
        TakeTaps();
    }
    if (!end && sources[kPolls].revents != 0) {
        RunDuePolls();
    }
    if (!end && sources[kKeys].revents != 0) {
        end = ReadKeys();
    } else if (!end && FKeys.Pending() && std::chrono::steady_clock::now() >= FEscapeDeadline) {
        end = Handle(FKeys.TimeOut());
    }
    if (!end && FOutput.HungUp()) {
        end = HangUp();
    } else if (!end && FOutput.Failed()) {
        end = Fault("cannot write to " + std::string(OutputName(FOutput.FailedFd())),
                    FOutput.Error());
    }
    return end;
}

std::optional<LoopEnd> TerminalLoop::HandleSignals() {
    for (const int signal : FSignals.Take()) {
        switch (signal) {
        case SIGWINCH:
            FScreen.UpdateWidth();
            FScreen.Redraw();
            break;
        case SIGTSTP:
            Suspend();
            break;
        case SIGCONT:
            // A shell may have reset the modes while the process was stopped.
            FMode.Reapply();
            FScreen.Redraw();
            break;
        case SIGPIPE:
            // The write that raised it fails with EPIPE and ends the loop.
            break;
        default:
            return LoopEnd{kSignalStatusBase + signal, {}};
        }
    }
    return std::nullopt;
}

void TerminalLoop::RunDuePolls() {
    for (int due = FPolls.TakeDuePolls(); due > 0; --due) {
        FSession.Poll();
    }
}

void TerminalLoop::TakeTaps() {
    const TapPipe::Taken taken = FTaps->Take();
    // What the sources listen on and the outputs send to now, as a line of
    // its own: an input plugged in, a server gone or back, a peer joined.
    if (taken.inputsChanged && ShowInputs()) {
        FScreen.Redraw();
    }
    for (const std::int64_t pressTime : taken.pressTimes) {
        FSession.Tick(pressTime);
    }
}

bool TerminalLoop::ShowInputs() {
    std::string inputs = FSession.Session().InputsText();
    // A peer's tempo moving by less than the line shows is no news.
    if (inputs.empty() || inputs == FShownInputs) {
        return false;
    }
    FScreen.PrintNotice(inputs);
    FShownInputs = std::move(inputs);
    return true;
}

std::optional<LoopEnd> TerminalLoop::ReadKeys() {
    unsigned char bytes[256];
    const ssize_t count = read(FInputFd, bytes, sizeof bytes);
    if (count < 0) {
        if (errno == EINTR || errno == EAGAIN) {
            return std::nullopt;
        }
        return errno == EIO ? HangUp() : Fault("cannot read the keys", errno);
    }
    if (count == 0) {
        // In key mode a terminal's input ends only when it hangs up.
        return HangUp();
    }
    for (ssize_t i = 0; i < count; ++i) {
        if (auto end = Handle(FKeys.Feed(bytes[i]))) {
            return end;
        }
    }
    if (FKeys.Pending()) {
        FEscapeDeadline = std::chrono::steady_clock::now() + KeyDecoder::kEscapeWait;
    }
    return std::nullopt;
}

std::optional<LoopEnd> TerminalLoop::Handle(KeyCommand command) {
    if (command == KeyCommand::Quit) {
        return LoopEnd{kQuitStatus, {}};
    }
    if (command == KeyCommand::Suspend) {
        Suspend();
    } else {
        FSession.Handle(command);
    }
    return std::nullopt;
}

void TerminalLoop::Suspend() {
    FScreen.EndStatusLine();
    FMode.Restore();
    StopProcess();
    FMode.Reapply();
    FScreen.Redraw();
}

int TerminalLoop::EscapeWaitMs() const {
    if (!FKeys.Pending()) {
        return -1;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        FEscapeDeadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

} // namespace pulmetra
