// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal/KeyDecoder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pulmetra {

namespace {

using Commands = std::vector<KeyCommand>;

// Each case runs one byte string through a new decoder and checks three things in turn: the
// commands given while the bytes arrive, whether the decoder still waits at the end, and what a
// time-out then yields. For "\x1b\x1b" the second Esc brings out Quit for the first and itself
// stays pending, so the time-out gives a second Quit.
TEST(KeyDecoderTest, BytesBecomeCommands) {
    const struct {
        const char* name;
        // Built from a literal without a length, so a case's bytes end at the first NUL; a case
        // that needs a zero byte must construct the string with an explicit size.
        std::string bytes;
        // Keeps the order of the commands but not which byte gave each: in "\x1b[M q!t" the single
        // Tick must be the final t's, since the q before it would have shown up as a Quit.
        Commands commands; // None left out
        bool pending;      // still waiting for the rest of an escape
        // None wherever pending is false; a pending case may have either, as a lone Esc times out
        // to Quit but "\x1b[1;" is dropped.
        KeyCommand onTimeOut;
    } cases[] = {
        {"tick keys", "tT \r\n", Commands(5, KeyCommand::Tick), false, KeyCommand::None},
        {"quit keys", "q\x03\x04", Commands(3, KeyCommand::Quit), false, KeyCommand::None},
        {"Ctrl-Z", "\x1a", {KeyCommand::Suspend}, false, KeyCommand::None},
        {"halve and double the tempo sent",
         "hdHD",
         {KeyCommand::HalfTempo, KeyCommand::DoubleTempo},
         false,
         KeyCommand::None},
        {"other keys", "aQx1\x7f\x13\xc3\xa9", {}, false, KeyCommand::None},
        {"lone Esc waits, then quits", "\x1b", {}, true, KeyCommand::Quit},
        {"Esc Esc: the first stood alone", "\x1b\x1b", {KeyCommand::Quit}, true, KeyCommand::Quit},
        {"arrow keys", "\x1b[A\x1b[D\x1bOB", {}, false, KeyCommand::None},
        {"function keys with parameters", "\x1b[15~\x1b[1;5P\x1bOP", {}, false, KeyCommand::None},
        {"sequence cut short is dropped", "\x1b[1;", {}, true, KeyCommand::None},
        {"keys after a sequence",
         "\x1b[At \x1bOQq",
         {KeyCommand::Tick, KeyCommand::Tick, KeyCommand::Quit},
         false,
         KeyCommand::None},
        {"Alt with a key is the key",
         "\x1bt\x1bz\x1bq",
         {KeyCommand::Tick, KeyCommand::Quit},
         false,
         KeyCommand::None},
        {"control key inside a sequence",
         "\x1b[1\x03",
         {KeyCommand::Quit},
         false,
         KeyCommand::None},
        {"Esc inside a sequence starts anew", "\x1b[1\x1b", {}, true, KeyCommand::Quit},
        // Reports and replies a terminal sends unasked, or to what an earlier
        // program asked of it, are never keys.
        {"old-style mouse reports: press, release, drag far right",
         "\x1b[M !!\x1b[M#tq\x1b[M@\xff\xff",
         {},
         false,
         KeyCommand::None},
        {"keys after a mouse report", "\x1b[M q!t", {KeyCommand::Tick}, false, KeyCommand::None},
        {"mouse report cut short", "\x1b[M ", {}, true, KeyCommand::None},
        {"newer mouse reports have parameters",
         "\x1b[<0;84;113M\x1b[32;84;113M",
         {},
         false,
         KeyCommand::None},
        {"cursor position and window size reports",
         "\x1b[12;40R\x1b[8;24;80t",
         {},
         false,
         KeyCommand::None},
        {"DCS reply ending in q", "\x1bP1$r2 q\x1b\\", {}, false, KeyCommand::None},
        {"DCS reply with t and spaces",
         "\x1bP1+r736574=74 74\x1b\\t",
         {KeyCommand::Tick},
         false,
         KeyCommand::None},
        {"OSC replies ended by BEL and by ST",
         "\x1b]11;rgb:ffff/ffff/ffff\x07\x1b]l title q t\x1b\\q",
         {KeyCommand::Quit},
         false,
         KeyCommand::None},
        {"APC, PM and SOS strings",
         "\x1b_Gq t\x1b\\\x1b^q\x07\x1bXt\x07",
         {},
         false,
         KeyCommand::None},
        {"string cut short is dropped, no quit", "\x1b]0;tq", {}, true, KeyCommand::None},
        {"control key inside a string", "\x1bPq\x03", {KeyCommand::Quit}, false, KeyCommand::None},
        {"Esc inside a string begins a sequence",
         "\x1b]0;q\x1b[Aq",
         {KeyCommand::Quit},
         false,
         KeyCommand::None},
        {"Esc after a string's Esc stands alone", "\x1bPq\x1b\x1b", {}, true, KeyCommand::Quit},
    };
    for (const auto& c : cases) {
        // New for each case, so that an escape left unfinished by one case can't swallow the first
        // bytes of the next.
        KeyDecoder decoder;
        Commands commands;
        for (const char byte : c.bytes) {
            // The cast keeps bytes such as \xc3 and \xff at 195 and 255 where plain char is
            // signed, instead of letting them turn negative.
            if (const KeyCommand command = decoder.Feed(static_cast<unsigned char>(byte));
                command != KeyCommand::None) {
                commands.push_back(command);
            }
        }
        EXPECT_EQ(commands, c.commands) << c.name;
        // Has to come before TimeOut, which ends the wait that this line looks at.
        EXPECT_EQ(decoder.Pending(), c.pending) << c.name;
        EXPECT_EQ(decoder.TimeOut(), c.onTimeOut) << c.name;
        // A time-out must leave nothing pending, even when it gave no command.
        EXPECT_FALSE(decoder.Pending()) << c.name;
    }
}

} // namespace

} // namespace pulmetra
