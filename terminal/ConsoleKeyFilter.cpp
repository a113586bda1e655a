// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal/ConsoleKeyFilter.h"

namespace pulmetra {

namespace {

// A console delivers whole keys, so there is no sequence to wait for: an
// Esc on its own is the Esc key.
KeyCommand CharacterCommand(char16_t character) {
    if (character == 0 || character > 0x7f) {
        return KeyCommand::None;
    }
    KeyDecoder decoder;
    KeyCommand command = decoder.Feed(static_cast<unsigned char>(character));
    if (decoder.Pending()) {
        command = decoder.TimeOut();
    }
    return command == KeyCommand::Suspend ? KeyCommand::None : command;
}

} // namespace

KeyCommand ConsoleKeyFilter::Feed(const ConsoleKeyRecord& record) {
    const std::size_t key = record.virtualKey % FDown.size();
    if (!record.keyDown) {
        FDown.reset(key);
        return KeyCommand::None;
    }
    // Virtual key 0 names no key (text pasted or typed through an input
    // method): each record is a key of its own.
    if (record.virtualKey != 0) {
        if (FDown.test(key)) {
            return KeyCommand::None;
        }
        FDown.set(key);
    }
    return CharacterCommand(record.character);
}

} // namespace pulmetra
