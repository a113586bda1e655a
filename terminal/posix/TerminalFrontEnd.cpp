// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal/posix/TerminalFrontEnd.h"

#include "capture/ExitStatus.h"
#include "outputs/TempoOutputSet.h"
#include "platform/EnvironmentLocale.h"
#include "platform/StandardStreams.h"
#include "sources/TapSourceSet.h"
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

// The sources' taps go through the loop's pipe to its thread, and so does
// word of what the sources and outputs show.
class PipeTapSink final : public TapSink {
public:
    explicit PipeTapSink(const TapPipe& pipe) : FPipe(pipe) {}

    void Tap(std::int64_t pressTime) override { FPipe.Push(pressTime); }
    void InputsChanged() override { FPipe.PushInputsChanged(); }

private:
    const TapPipe& FPipe;
};

LoopEnd RunOnTerminal(Clock clock, PollSource& polls, TapSourceSet* sources,
                      TempoOutputSet* outputs) {
    // Caught before the modes change, so that no signal can end the process
    // with the terminal left in them.
    SignalPipe signals{SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH, SIGPIPE};
    TerminalModeGuard mode(StandardInput(), &DescriptorOutput::EndStatusLineOnSignal);
    DescriptorOutput output(StandardScreenOutputs(), &SignalPipe::StopRequested);
    TerminalScreen screen(output);
    TerminalSession session(screen, std::move(clock), EnvironmentDecimalSeparator(),
                            EnvironmentPlusMinusSign());
    std::optional<TapPipe> taps;
    std::optional<PipeTapSink> sink;
    std::optional<SessionConnection> connection;
    const bool anySources = sources != nullptr && !sources->Empty();
    const bool anyOutputs = outputs != nullptr && !outputs->Empty();
    if (anySources || anyOutputs) {
        connection.emplace(session.Session(), anySources ? sources : nullptr,
                           anyOutputs ? outputs : nullptr, sink.emplace(taps.emplace()));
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

int RunTerminalFrontEnd(Clock clock, PollSource& polls, TapSourceSet* sources,
                        TempoOutputSet* outputs) {
    GuardStandardDescriptors();
    if (!InputIsTerminal()) {
        return ExitCode(ExitStatus::BadUsage);
    }
    return Finish([&] { return RunOnTerminal(std::move(clock), polls, sources, outputs); });
}

int RunTerminalFrontEnd(TapSourceSet* sources, TempoOutputSet* outputs) {
    // Before the timer takes a descriptor that standard output left free.
    GuardStandardDescriptors();
    if (!InputIsTerminal()) {
        return ExitCode(ExitStatus::BadUsage);
    }
    return Finish([sources, outputs] {
        IntervalTimer timer{std::chrono::milliseconds(TapCapture::kPollIntervalMs)};
        return RunOnTerminal(&LocalTimeMs, timer, sources, outputs);
    });
}

bool TerminalsAvailable() {
    return IsTerminal(StandardInput()) && IsTerminal(StandardOutput());
}

} // namespace pulmetra
