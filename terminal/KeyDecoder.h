#pragma once

#include <chrono>

namespace pulmetra {

enum class KeyCommand {
    None,
    Tick,
    Quit,
    Suspend,
};

// Turns the bytes a terminal sends into commands. An Esc key press and the
// start of the escape sequence an arrow or function key sends look alike, so
// an Esc counts only when no more bytes follow within kEscapeWait; whole
// sequences are swallowed, and Alt with a key acts as the key alone.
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
        Escape,        // after Esc
        ControlString, // after Esc [, until the final byte
        SingleShift,   // after Esc O, one byte to go
    };

    static KeyCommand Plain(unsigned char byte);
    KeyCommand AfterEscape(unsigned char byte);

    State FState = State::Ground;
};

} // namespace pulmetra
