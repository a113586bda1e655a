// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal/win32/TerminalFrontEnd.h"

#include "capture/ExitStatus.h"
#include "platform/EnvironmentLocale.h"
#include "platform/LocalTimeMs.h"
#include "platform/StandardStreams.h"
#include "terminal/TerminalScreen.h"
#include "terminal/TerminalSession.h"
#include "terminal/win32/ConsoleControlHandler.h"
#include "terminal/win32/ConsoleLoop.h"
#include "terminal/win32/ConsoleModeGuard.h"
#include "terminal/win32/ConsoleOutput.h"

#include <cstdio>
#include <exception>

namespace pulmetra {

namespace {

ConsoleLoopEnd RunOnConsole() {
    const ConsoleHandles handles = StandardConsoleHandles();
    const ConsoleModeGuard mode(StandardInput(), handles.status);
    // After the modes are taken, so that it finds them to give back.
    const ConsoleControlHandler control(mode);
    ConsoleOutput output(handles, ConsoleLineStyle(mode.VirtualTerminal()));
    TerminalScreen screen(output);
    TerminalSession session(screen, &LocalTimeMs, EnvironmentDecimalSeparator(),
                            EnvironmentPlusMinusSign());
    return ConsoleLoop(StandardInput(), session, screen, output, control).Run();
}

} // namespace

int RunTerminalFrontEnd() {
    GuardStandardDescriptors();
    if (!IsTerminal(StandardInput())) {
        std::fputs("pulmetra: standard input is not a terminal; --terminal reads its keys from "
                   "one (--replay reads recorded time stamps)\n",
                   stderr);
        return ExitCode(ExitStatus::BadUsage);
    }
    ConsoleLoopEnd end;
    try {
        end = RunOnConsole();
    } catch (const std::exception& error) {
        end = ConsoleLoopEnd{ExitCode(ExitStatus::Failure), error.what()};
    }
    // Only now, with the console as it was, so that the message stands on
    // a line of its own.
    if (!end.error.empty()) {
        std::fprintf(stderr, "pulmetra: %s\n", end.error.c_str());
    }
    return end.status;
}

} // namespace pulmetra
