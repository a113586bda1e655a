// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>

namespace pulmetra {

enum class KeyCommand {
    None,
    Tick,
    Quit,
    Suspend,
    HalfTempo,   // the tempo sent on, halved or back as tapped
    DoubleTempo, // doubled or back as tapped
};

// Turns the bytes a terminal sends into commands. An Esc key press and the
// start of the escape sequence an arrow or function key sends look alike, so
// an Esc counts only when no more bytes follow within kEscapeWait; whole
// sequences are swallowed, and Alt with a key acts as the key alone. So are
// the terminal's own reports and replies, whatever bytes they carry: old
// style mouse reports and the strings of DCS, OSC, APC, PM and SOS.
class KeyDecoder {
public:
    static constexpr std::chrono::milliseconds kEscapeWait{50};

    KeyCommand Feed(unsigned char byte);

    // An escape waits for the rest of its sequence.
    bool Pending() const { return FState != State::Ground; }
    // No more bytes came within kEscapeWait.
    KeyCommand TimeOut();

private:
    enum class State {
        Ground,
        Escape,          // after Esc
        SequenceStart,   // after Esc [
        ControlSequence, // after Esc [ and more, until the final byte
        MouseReport,     // after Esc [ M, raw bytes to go
        ControlString,   // after Esc P, ], X, ^ or _, until BEL or ST (Esc \ )
        StringEscape,    // after Esc inside a string
        SingleShift,     // after Esc O, one byte to go
    };

    static KeyCommand Plain(unsigned char byte);
    KeyCommand AfterEscape(unsigned char byte);
    KeyCommand InSequence(unsigned char byte);
    KeyCommand InString(unsigned char byte);

    State FState = State::Ground;
    int FMouseBytesLeft = 0;
};

} // namespace pulmetra
