// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace pulmetra {

// The ALSA library prints its errors to standard error, which is the
// terminal front end's screen and the window's log: they go nowhere instead.
// libjack's messages go to JackMessages.
void QuietAlsaMessages();

} // namespace pulmetra
