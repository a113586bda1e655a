// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileIo.h"

namespace pulmetra {

SystemFile StandardInput();
SystemFile StandardOutput();
SystemFile StandardError();

// Whether the file is a terminal (on Windows, a console).
bool IsTerminal(SystemFile file);

// Puts /dev/null on whichever of standard input, output and error is closed,
// opened the wrong way round: a descriptor the program opens later can then
// never be taken for one of them, and reading the input or writing an
// output still fails, with "Bad file descriptor", instead of reaching a
// timer or a pipe of the program's own.
void GuardStandardDescriptors();

} // namespace pulmetra
