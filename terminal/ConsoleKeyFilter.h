// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "terminal/KeyDecoder.h"

#include <bitset>
#include <cstdint>

namespace pulmetra {

// A key record as a console hands it over (Windows' KEY_EVENT_RECORD),
// reduced to what decides a command.
struct ConsoleKeyRecord {
    bool keyDown = false;
    std::uint16_t virtualKey = 0;
    char16_t character = 0; // 0: the key types nothing (Shift, an arrow)
};

// Turns a console's key records into commands, with the terminal's keys:
// only a key going down counts, once however long it is held. A held key
// comes as key-downs repeated before its key-up, or as one with a repeat
// count, so each virtual key's state is tracked and the count ignored.
// Suspending has no meaning on a console and does nothing.
class ConsoleKeyFilter {
public:
    KeyCommand Feed(const ConsoleKeyRecord& record);
    // Forgets which keys are down, when their key-ups may never come (the
    // console lost the focus).
    void Reset() { FDown.reset(); }

private:
    std::bitset<256> FDown;
};

} // namespace pulmetra
