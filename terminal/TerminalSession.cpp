// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal/TerminalSession.h"

#include "terminal/TempoText.h"

#include <utility>

namespace pulmetra {

TerminalSession::TerminalSession(StatusScreen& screen, Clock clock, std::string decimalSeparator,
                                 std::string plusMinus)
    : FScreen(screen), FDisplay(screen), FCapture(FDisplay, std::move(clock), decimalSeparator),
      FDecimalSeparator(std::move(decimalSeparator)), FPlusMinus(std::move(plusMinus)) {
    SampleObserver& observer = *this;
    FCapture.SetObserver(&observer);
}

void TerminalSession::Start() {
    FScreen.PrintNotice(kKeyHint);
    ShowStatus();
}

void TerminalSession::Tick(std::optional<std::int64_t> pressTime) {
    FCapture.TickCommand(pressTime);
    ShowStatus();
}

void TerminalSession::TickTaken(const TTick& tick, bool startsSample) {
    if (startsSample) {
        FFit.Reset();
    }
    FFit.Add(tick.FTime);
    FTempoText = FFit.Count() < TempoFit::kFewestTicks
                     ? std::string()
                     : TempoText(FFit.Estimate(), FDecimalSeparator, FPlusMinus);
}

void TerminalSession::Poll() {
    FCapture.TimerPoll();
    ShowStatus();
}

void TerminalSession::ShowStatus() {
    const bool capturing = FCapture.Capturing();
    FScreen.ShowStatus(StatusLine{FDisplay.TimerText(), FDisplay.TicksText(), FDisplay.Green(),
                                  capturing ? FTempoText : std::string()});
}

} // namespace pulmetra
