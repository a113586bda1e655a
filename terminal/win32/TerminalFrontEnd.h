// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace pulmetra {

// `pulmetra --terminal` on a Windows console: taps from the console's keys on
// standard input, the displays on one status line, the reports above it.
// Returns the exit status: 0 after a quit key, 128 plus the number of the
// signal a POSIX system would send after Ctrl+C or Ctrl+Break as events,
// the console's closing, logoff or shutdown; 1 on a fault, and 2, with one
// line of error, when standard input is not a console.
int RunTerminalFrontEnd();

} // namespace pulmetra
