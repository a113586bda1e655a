// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal/TerminalSession.h"

#include "capture/TempoText.h"

#include <utility>

namespace pulmetra {

// Members are built in the order the class declares them: FCapture takes decimalSeparator before
// it is moved into FDecimalSeparator. FTempo, declared before FCapture, also outlives it, so the
// observer pointer stays valid.
TerminalSession::TerminalSession(StatusScreen& screen, Clock clock, std::string decimalSeparator,
                                 std::string plusMinus)
    : FScreen(screen), FDisplay(screen), FCapture(FDisplay, std::move(clock), decimalSeparator),
      FDecimalSeparator(std::move(decimalSeparator)), FPlusMinus(std::move(plusMinus)) {
    FCapture.SetObserver(&FTempo);
}

void TerminalSession::Start() {
    FScreen.PrintNotice(kKeyHint);
    ShowStatus();
}

void TerminalSession::Tick(std::optional<std::int64_t> pressTime) {
    FCapture.TickCommand(pressTime);
    // Report lines printed during the command may have erased the status line; this puts it back
    // with the new texts.
    ShowStatus();
}

void TerminalSession::Poll() {
    FCapture.TimerPoll();
    ShowStatus();
}

void TerminalSession::ShowStatus() {
    // Until FTempo is ready the tempo text is empty, and StatusLineText then leaves out its
    // separator as well.
    FScreen.ShowStatus(StatusLine{FDisplay.TimerText(), FDisplay.TicksText(), FDisplay.Green(),
                                  FTempo.Ready()
                                      ? TempoText(FTempo.Estimate(), FDecimalSeparator, FPlusMinus)
                                      : std::string()});
}

} // namespace pulmetra
