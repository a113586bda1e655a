// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "capture/TapCapture.h"
#include "terminal/posix/PollSource.h"

namespace pulmetra {

class TapSourceSet;
class TempoOutputSet;

// `pulmetra --terminal`: taps from the keys of the terminal on standard
// input, the displays on one status line, the reports above it. Returns the
// exit status: 0 after a quit key or the end of the input, 128 plus the
// signal's number after SIGINT, SIGTERM, SIGHUP or SIGQUIT, 1 on a fault,
// and 2, with one line of error, when standard input is not a terminal.
// Any other signal that ends a process by default ends it here too, once
// the terminal has its modes back. Taps from the sources too, and each
// sample's tempo to the outputs, when given; what they listen on and send
// to makes a line at the start and on each change.
int RunTerminalFrontEnd(TapSourceSet* sources = nullptr, TempoOutputSet* outputs = nullptr);

// The same with the engine's clock and the pacing of its polls supplied by
// the caller, for a driver that runs the session on a time of its own.
int RunTerminalFrontEnd(Clock clock, PollSource& polls, TapSourceSet* sources = nullptr,
                        TempoOutputSet* outputs = nullptr);

// Whether standard input and standard output are both terminals, as the
// front end needs when it stands in for a window that cannot open.
bool TerminalsAvailable();

} // namespace pulmetra
