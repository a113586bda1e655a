// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace pulmetra {

// A key message as the window's message loop sees it, before the dialog
// manager does, in the words of Windows' keyboard messages.
struct KeyMessage {
    enum class Kind {
        KeyDown,    // WM_KEYDOWN
        SysKeyDown, // WM_SYSKEYDOWN: with Alt, or F10
        Other,      // key-ups and characters
    };
    enum class Focus { Button, ReportArea, Elsewhere };

    Kind kind = Kind::Other;
    std::uint32_t virtualKey = 0;
    // Bit 30 of the message's lParam: the key was already down.
    bool repeat = false;
    bool alt = false;
    // Ctrl, AltGr included (Windows reports it as Ctrl+Alt).
    bool ctrl = false;
    Focus focus = Focus::Elsewhere;
};

// What the window makes of a key message before the dialog manager sees it.
enum class KeyCommand {
    PassOn,    // to the dialog manager and the focused control, as usual
    Tick,      // a tap, at the message's time
    Swallow,   // a held tick key's repeat: nothing at all
    Save,      // Save Reports As…
    SelectAll, // the report area's whole text
};

// Virtual-key codes of the keys that matter here.
inline constexpr std::uint32_t kVirtualKeyReturn = 0x0D;
inline constexpr std::uint32_t kVirtualKeySpace = 0x20;
inline constexpr std::uint32_t kVirtualKeyA = 'A';
inline constexpr std::uint32_t kVirtualKeyS = 'S';
inline constexpr std::uint32_t kVirtualKeyT = 'T';

// Alt+T (the button's mnemonic, Shift allowed) ticks wherever the focus is;
// T, Space and Enter (Shift allowed) tick while the button has the focus.
// A held key ticks once: its repeats are swallowed. Ctrl+S saves anywhere,
// Ctrl+A selects the report area's text where it has the focus.
KeyCommand CommandOfKey(const KeyMessage& message);

} // namespace pulmetra
