// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "capture/LiveTempo.h"
#include "capture/TapCapture.h"
#include "terminal/StatusScreen.h"
#include "terminal/TerminalDisplay.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pulmetra {

// The engine with its displays on a StatusScreen, and the live tempo of the
// sample being captured. Destroying it drops a sample still being captured,
// without a report.
class TerminalSession {
public:
    static constexpr std::string_view kKeyHint =
        "Keys: t, T, Space or Enter tick on each beat; q, Esc, Ctrl-C or Ctrl-D quit.";

    TerminalSession(StatusScreen& screen, Clock clock, std::string decimalSeparator,
                    std::string plusMinus);

    // The key hint and the first status line.
    void Start();
    // A tap; its press time when the front end knows it.
    void Tick(std::optional<std::int64_t> pressTime = std::nullopt);
    void Poll();

private:
    void ShowStatus();

    StatusScreen& FScreen;
    TerminalDisplay FDisplay;
    LiveTempo FTempo;
    TapCapture FCapture;
    const std::string FDecimalSeparator;
    const std::string FPlusMinus;
};

} // namespace pulmetra
