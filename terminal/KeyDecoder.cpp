#include "terminal/KeyDecoder.h"

namespace pulmetra {

namespace {

constexpr unsigned char kCtrlC = 0x03;
constexpr unsigned char kCtrlD = 0x04;
constexpr unsigned char kCtrlZ = 0x1a;
constexpr unsigned char kEscape = 0x1b;
constexpr unsigned char kFirstPrintable = 0x20;
// Parameter and intermediate bytes run up to here, final bytes beyond it.
constexpr unsigned char kLastSequenceByte = 0x3f;

bool IsControl(unsigned char byte) {
    return byte < kFirstPrintable;
}

} // namespace

KeyCommand KeyDecoder::Plain(unsigned char byte) {
    switch (byte) {
    case 't':
    case 'T':
    case ' ':
    case '\r':
    case '\n':
        return KeyCommand::Tick;
    case 'q':
    case kCtrlC:
    case kCtrlD:
        return KeyCommand::Quit;
    case kCtrlZ:
        return KeyCommand::Suspend;
    default:
        return KeyCommand::None;
    }
}

KeyCommand KeyDecoder::Feed(unsigned char byte) {
    switch (FState) {
    case State::Ground:
        if (byte == kEscape) {
            FState = State::Escape;
            return KeyCommand::None;
        }
        return Plain(byte);
    case State::Escape:
        return AfterEscape(byte);
    case State::ControlString:
        if (byte >= kFirstPrintable && byte <= kLastSequenceByte) {
            return KeyCommand::None;
        }
        FState = State::Ground;
        // A control key typed into a sequence still acts, as terminals do;
        // anything else ends it.
        return IsControl(byte) ? Feed(byte) : KeyCommand::None;
    case State::SingleShift:
        FState = State::Ground;
        return IsControl(byte) ? Feed(byte) : KeyCommand::None;
    }
    return KeyCommand::None;
}

KeyCommand KeyDecoder::AfterEscape(unsigned char byte) {
    switch (byte) {
    case kEscape:
        // The first Esc stood alone.
        return KeyCommand::Quit;
    case '[':
        FState = State::ControlString;
        return KeyCommand::None;
    case 'O':
        FState = State::SingleShift;
        return KeyCommand::None;
    default:
        FState = State::Ground;
        return Plain(byte);
    }
}

KeyCommand KeyDecoder::TimeOut() {
    const bool loneEscape = FState == State::Escape;
    FState = State::Ground;
    return loneEscape ? KeyCommand::Quit : KeyCommand::None;
}

} // namespace pulmetra
