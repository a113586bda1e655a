// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QKeyEvent>
#include <Qt>
#include <algorithm>
#include <array>

namespace pulmetra {

// A key that ticks while the Tick button has the focus, with the text a
// keyboard gives it.
struct TickKey {
    Qt::Key key;
    const char* name;
    const char* text;
};

// The keys that tick: on the focused button as they are (Shift allowed), and
// T with Alt, the button's mnemonic, wherever the focus is in the window.
inline constexpr std::array<TickKey, 4> kTickKeys = {{
    {Qt::Key_T, "T", "t"},
    {Qt::Key_Space, "Space", " "},
    {Qt::Key_Return, "Return", "\r"},
    {Qt::Key_Enter, "Enter", "\r"},
}};

inline bool IsTickKey(int key) {
    return std::ranges::any_of(kTickKeys, [key](const TickKey& tick) { return tick.key == key; });
}

// A tick key without Ctrl, Alt or Meta: a click of the focused button.
inline bool IsPlainTickKey(const QKeyEvent& event) {
    return IsTickKey(event.key()) && !event.modifiers().testAnyFlags(
                                         Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

} // namespace pulmetra
