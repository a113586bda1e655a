// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32/TickKeys.h"

namespace pulmetra {

namespace {

bool IsPlainTickKey(std::uint32_t key) {
    return key == kVirtualKeyT || key == kVirtualKeySpace || key == kVirtualKeyReturn;
}

KeyCommand UnlessRepeat(const KeyMessage& message, KeyCommand command) {
    // Swallow rather than PassOn, since a repeat passed on would still reach the dialog manager
    // and the focused button.
    return message.repeat ? KeyCommand::Swallow : command;
}

} // namespace

// The modifiers split the cases: Alt alone, Ctrl alone, then neither. Ctrl and Alt together match
// none of them and fall through to the final PassOn.
KeyCommand CommandOfKey(const KeyMessage& message) {
    const bool down =
        message.kind == KeyMessage::Kind::KeyDown || message.kind == KeyMessage::Kind::SysKeyDown;
    if (!down) {
        return KeyCommand::PassOn;
    }
    // Ctrl+Alt is AltGr on many keyboards: a character, not the mnemonic.
    if (message.alt && !message.ctrl) {
        return message.virtualKey == kVirtualKeyT ? UnlessRepeat(message, KeyCommand::Tick)
                                                  : KeyCommand::PassOn;
    }
    if (message.ctrl && !message.alt) {
        if (message.virtualKey == kVirtualKeyS) {
            return UnlessRepeat(message, KeyCommand::Save);
        }
        if (message.virtualKey == kVirtualKeyA && message.focus == KeyMessage::Focus::ReportArea) {
            // Repeats are not filtered here: a held Ctrl+A gives the command again each time,
            // unlike ticking and saving.
            return KeyCommand::SelectAll;
        }
        return KeyCommand::PassOn;
    }
    // The focus matters here, as in the report area or elsewhere a plain T, Space or Enter must
    // keep its usual meaning.
    if (!message.alt && !message.ctrl && message.focus == KeyMessage::Focus::Button &&
        IsPlainTickKey(message.virtualKey)) {
        return UnlessRepeat(message, KeyCommand::Tick);
    }
    return KeyCommand::PassOn;
}

} // namespace pulmetra
