// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal/KeyDecoder.h"

namespace pulmetra {

namespace {

constexpr unsigned char kBell = 0x07;
constexpr unsigned char kCtrlC = 0x03;
constexpr unsigned char kCtrlD = 0x04;
constexpr unsigned char kCtrlZ = 0x1a;
constexpr unsigned char kEscape = 0x1b;
constexpr unsigned char kFirstPrintable = 0x20;
// Parameter and intermediate bytes run up to here, final bytes beyond it.
constexpr unsigned char kLastSequenceByte = 0x3f;
// Esc [ M with no parameters: a button and two coordinates follow, each one
// raw byte that may look like any key.
constexpr int kMouseReportBytes = 3;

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
    case 'h':
        return KeyCommand::HalfTempo;
    case 'd':
        return KeyCommand::DoubleTempo;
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
    case State::SequenceStart:
        if (byte == 'M') {
            FState = State::MouseReport;
            FMouseBytesLeft = kMouseReportBytes;
            return KeyCommand::None;
        }
        FState = State::ControlSequence;
        return InSequence(byte);
    case State::ControlSequence:
        return InSequence(byte);
    case State::MouseReport:
        if (--FMouseBytesLeft == 0) {
            FState = State::Ground;
        }
        return KeyCommand::None;
    case State::ControlString:
        return InString(byte);
    case State::StringEscape:
        if (byte == '\\') {
            FState = State::Ground;
            return KeyCommand::None;
        }
        if (byte == kEscape) {
            FState = State::Escape;
            return KeyCommand::None;
        }
        // An Esc that is not the terminator cuts the string short and begins
        // a sequence of its own.
        return AfterEscape(byte);
    case State::SingleShift:
        FState = State::Ground;
        return IsControl(byte) ? Feed(byte) : KeyCommand::None;
    }
    return KeyCommand::None;
}

KeyCommand KeyDecoder::InSequence(unsigned char byte) {
    if (byte >= kFirstPrintable && byte <= kLastSequenceByte) {
        return KeyCommand::None;
    }
    FState = State::Ground;
    // A control key typed into a sequence still acts, as terminals do;
    // anything else ends it.
    return IsControl(byte) ? Feed(byte) : KeyCommand::None;
}

KeyCommand KeyDecoder::InString(unsigned char byte) {
    if (byte == kEscape) {
        FState = State::StringEscape;
        return KeyCommand::None;
    }
    if (byte == kBell) {
        FState = State::Ground;
        return KeyCommand::None;
    }
    // Replies carry no other control bytes: this one is a key typed into a
    // string that never ended, and it acts.
    if (IsControl(byte)) {
        FState = State::Ground;
        return Feed(byte);
    }
    return KeyCommand::None;
}

KeyCommand KeyDecoder::AfterEscape(unsigned char byte) {
    switch (byte) {
    case kEscape:
        // The first Esc stood alone.
        FState = State::Escape;
        return KeyCommand::Quit;
    case '[':
        FState = State::SequenceStart;
        return KeyCommand::None;
    case 'O':
        FState = State::SingleShift;
        return KeyCommand::None;
    case 'P': // DCS
    case ']': // OSC
    case 'X': // SOS
    case '^': // PM
    case '_': // APC
        FState = State::ControlString;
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
