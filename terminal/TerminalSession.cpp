// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal/TerminalSession.h"

#include "capture/TempoText.h"

#include <utility>

namespace pulmetra {

namespace {

std::string_view FactorNotice(TempoFactor factor) {
    switch (factor) {
    case TempoFactor::Half:
        return "Sending half the tapped tempo.";
    case TempoFactor::Double:
        return "Sending double the tapped tempo.";
    case TempoFactor::AsTapped:
        break;
    }
    return "Sending the tempo as tapped.";
}

} // namespace

TerminalSession::TerminalSession(StatusScreen& screen, Clock clock, std::string decimalSeparator,
                                 std::string plusMinus)
    : FScreen(screen), FDisplay(screen),
      FSession(FDisplay, std::move(clock), decimalSeparator, CaptureSession::Keep::None),
      FDecimalSeparator(std::move(decimalSeparator)), FPlusMinus(std::move(plusMinus)) {}

void TerminalSession::Start() {
    FScreen.PrintNotice(FSession.HasOutputs() ? kOutputKeyHint : kKeyHint);
    ShowStatus();
}

void TerminalSession::Tick(std::optional<std::int64_t> pressTime) {
    FSession.TickCommand(pressTime);
    ShowStatus();
}

void TerminalSession::Poll() {
    FSession.TimerPoll();
    ShowStatus();
}

void TerminalSession::HalfTempo() {
    ChangeFactor(TempoFactor::Half);
}

void TerminalSession::DoubleTempo() {
    ChangeFactor(TempoFactor::Double);
}

void TerminalSession::ChangeFactor(TempoFactor factor) {
    if (!FSession.HasOutputs()) {
        return;
    }
    FSession.ToggleFactor(factor);
    FScreen.PrintNotice(FactorNotice(FSession.Factor()));
    ShowStatus();
}

void TerminalSession::ShowStatus() {
    const LiveTempo& tempo = FSession.Tempo();
    FScreen.ShowStatus(StatusLine{FDisplay.TimerText(), FDisplay.TicksText(), FDisplay.Green(),
                                  tempo.Ready()
                                      ? TempoText(tempo.Estimate(), FDecimalSeparator, FPlusMinus)
                                      : std::string()});
}

} // namespace pulmetra
