#include "TerminalSession.h"

#include "TempoText.h"

#include <utility>

TerminalSession::TerminalSession(StatusScreen& screen, Clock clock, std::string decimalSeparator,
                                 std::string plusMinus)
    : FScreen(screen), FDisplay(screen), FCapture(FDisplay, std::move(clock), decimalSeparator),
      FDecimalSeparator(std::move(decimalSeparator)), FPlusMinus(std::move(plusMinus)) {}

void TerminalSession::Start() {
    FScreen.PrintNotice(kKeyHint);
    ShowStatus();
}

void TerminalSession::Tick() {
    const bool newSample = !FCapture.Capturing();
    FCapture.TickCommand();
    if (newSample) {
        FFit.Reset();
    }
    FFit.Add(FCapture.Ticks().back().FTime);
    FTempoText = FFit.Count() < TempoFit::kFewestTicks
                     ? std::string()
                     : TempoText(FFit.Estimate(), FDecimalSeparator, FPlusMinus);
    ShowStatus();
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
