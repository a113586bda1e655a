// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace pulmetra {

// libjack prints its errors and notices to standard error, which is the
// terminal front end's screen and the window's log: every one of them comes
// here instead. They say nothing a user can act on that the inputs line does
// not; the last one is kept for whoever wants to know more.
void RouteJackMessages();

// The last message libjack gave, empty when none.
std::string LastJackMessage();

} // namespace pulmetra
