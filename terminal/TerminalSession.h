// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "session/CaptureSession.h"
#include "terminal/KeyDecoder.h"
#include "terminal/StatusScreen.h"
#include "terminal/TerminalDisplay.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pulmetra {

// The capture session with its displays on a StatusScreen and the live tempo
// of the sample being captured on the status line. Destroying it drops a
// sample still being captured, without a report.
class TerminalSession {
public:
    static constexpr std::string_view kKeyHint =
        "Keys: t, T, Space or Enter tick on each beat; q, Esc, Ctrl-C or Ctrl-D quit.";
    // Where the tempo goes on, too.
    static constexpr std::string_view kOutputKeyHint =
        "Keys: t, T, Space or Enter tick on each beat; h halves and d doubles the tempo sent; "
        "q, Esc, Ctrl-C or Ctrl-D quit.";

    TerminalSession(StatusScreen& screen, Clock clock, std::string decimalSeparator,
                    std::string plusMinus);

    // The key hint and the first status line.
    void Start();
    // A tap; its press time when the front end knows it.
    void Tick(std::optional<std::int64_t> pressTime = std::nullopt);
    void Poll();
    // A key's command that the session carries out: a tick, or the tempo
    // sent on halved, doubled, or, asked again, back as tapped. Quitting and
    // suspending are the front end's.
    void Handle(KeyCommand command);

    // Where the tap sources and the tempo outputs connect.
    CaptureSession& Session() { return FSession; }

private:
    void ShowStatus();
    void ChangeFactor(TempoFactor factor);

    StatusScreen& FScreen;
    TerminalDisplay FDisplay;
    CaptureSession FSession;
    const std::string FDecimalSeparator;
    const std::string FPlusMinus;
};

} // namespace pulmetra
