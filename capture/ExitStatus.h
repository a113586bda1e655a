// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace pulmetra {

// What every front end and tool exits with. A terminal session ended by a
// signal exits with 128 plus its number on top of these.
enum class ExitStatus : int {
    Success = 0,
    Failure = 1,  // the program failed: output lost, no memory, a terminal fault
    BadUsage = 2, // the user's part: options, input, no display or terminal
};

constexpr int ExitCode(ExitStatus status) {
    return static_cast<int>(status);
}

} // namespace pulmetra
