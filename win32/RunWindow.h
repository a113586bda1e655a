// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace pulmetra {

// Opens the main window and runs its message loop until it is closed; the
// program's exit status.
int RunMainWindow();

} // namespace pulmetra
