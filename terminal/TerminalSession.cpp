// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal/TerminalSession.h"

#include "capture/TempoText.h"

#include <utility>

namespace pulmetra {

namespace {

// What the key did, in the order of TempoFactor.
constexpr std::string_view kFactorNotices[] = {
    "Sending half the tapped tempo.",
    "Sending the tempo as tapped.",
    "Sending double the tapped tempo.",
};

} // namespace

// Members initialise in declaration order, so FSession can be handed the finished FDisplay, and it
// reads decimalSeparator before the next initialiser moves the string away. Reordering the fields
// would break both.
TerminalSession::TerminalSession(StatusScreen& screen, Clock clock, std::string decimalSeparator,
                                 std::string plusMinus)
    : FScreen(screen), FDisplay(screen),
      FSession(FDisplay, std::move(clock), decimalSeparator, CaptureSession::Keep::None),
      FDecimalSeparator(std::move(decimalSeparator)), FPlusMinus(std::move(plusMinus)) {}

// The hint is picked once, here, so outputs must be connected through Session() beforehand for h
// and d to be mentioned.
void TerminalSession::Start() {
    FScreen.PrintNotice(FSession.HasOutputs() ? kOutputKeyHint : kKeyHint);
    ShowStatus();
}

// FDisplay's setters only store text and colour; ShowStatus() then carries them to the screen.
void TerminalSession::Tick(std::optional<std::int64_t> pressTime) {
    FSession.TickCommand(pressTime);
    ShowStatus();
}

void TerminalSession::Poll() {
    FSession.TimerPoll();
    ShowStatus();
}

void TerminalSession::Handle(KeyCommand command) {
    switch (command) {
    case KeyCommand::Tick:
        Tick();
        break;
    case KeyCommand::HalfTempo:
        ChangeFactor(TempoFactor::Half);
        break;
    case KeyCommand::DoubleTempo:
        ChangeFactor(TempoFactor::Double);
        break;
    case KeyCommand::Quit:
    case KeyCommand::Suspend:
    case KeyCommand::None:
        break;
    }
}

void TerminalSession::ChangeFactor(TempoFactor factor) {
    // With no outputs, h and d change nothing and print nothing.
    if (!FSession.HasOutputs()) {
        return;
    }
    FSession.ToggleFactor(factor);
    // Indexed by the factor now in force, not the one asked for: d pressed twice toggles back and
    // prints "as tapped".
    FScreen.PrintNotice(kFactorNotices[static_cast<std::size_t>(FSession.Factor())]);
    ShowStatus();
}

void TerminalSession::ShowStatus() {
    const LiveTempo& tempo = FSession.Tempo();
    // Not ready leaves the tempo text empty; ready without an estimate shows "n/a BPM".
    FScreen.ShowStatus(StatusLine{FDisplay.TimerText(), FDisplay.TicksText(), FDisplay.Green(),
                                  tempo.Ready()
                                      ? TempoText(tempo.Estimate(), FDecimalSeparator, FPlusMinus)
                                      : std::string()});
}

} // namespace pulmetra
