// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "terminal/ConsoleKeyFilter.h"
#include "terminal/TerminalScreen.h"
#include "terminal/TerminalSession.h"
#include "terminal/win32/ConsoleControlHandler.h"
#include "terminal/win32/ConsoleOutput.h"

#include <optional>
#include <string>
#include <windows.h>

namespace pulmetra {

// How a console session ended.
struct ConsoleLoopEnd {
    int status = 0;
    std::string error; // empty unless it ended on a fault
};

// Waits on the console's input and its control events at once, with a
// timeout until the engine's next poll, and hands each to the session. A
// tap's time is the local clock when its key is read: a console's records
// carry no time of their own.
class ConsoleLoop {
public:
    ConsoleLoop(HANDLE input, TerminalSession& session, TerminalScreen& screen,
                const ConsoleOutput& output, const ConsoleControlHandler& control);

    ConsoleLoopEnd Run();

private:
    std::optional<ConsoleLoopEnd> ReadRecords();

    const HANDLE FInput;
    TerminalSession& FSession;
    TerminalScreen& FScreen;
    const ConsoleOutput& FOutput;
    const ConsoleControlHandler& FControl;
    ConsoleKeyFilter FKeys;
};

} // namespace pulmetra
