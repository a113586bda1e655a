// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal/ConsoleKeyFilter.h"

#include <gtest/gtest.h>
#include <vector>

namespace pulmetra {

namespace {

using Commands = std::vector<KeyCommand>;
using Records = std::vector<ConsoleKeyRecord>;

// Windows' virtual key codes.
constexpr std::uint16_t kShift = 0x10;
constexpr std::uint16_t kControl = 0x11;
constexpr std::uint16_t kReturn = 0x0d;
constexpr std::uint16_t kEscape = 0x1b;
constexpr std::uint16_t kSpace = 0x20;
constexpr std::uint16_t kLeft = 0x25;

// The default character 0 is for keys that type nothing, such as Shift or an arrow. Ctrl has no
// flag of its own here: Ctrl+C is told from a plain C by its character, 0x03.
ConsoleKeyRecord Down(std::uint16_t key, char16_t character = 0) {
    return {true, key, character};
}

// Carries the same character as the press, so a case can show that a key-up with a tick character
// still gives no command.
ConsoleKeyRecord Up(std::uint16_t key, char16_t character = 0) {
    return {false, key, character};
}

// Each key down and up again, as typed.
Records Typed(std::initializer_list<std::pair<std::uint16_t, char16_t>> keys) {
    // The release after each press matters: without it a key listed twice would count as held and
    // give one command instead of two.
    Records records;
    for (const auto& [key, character] : keys) {
        records.push_back(Down(key, character));
        records.push_back(Up(key, character));
    }
    return records;
}

// Runs all records through the one filter given, so the keys it holds carry over from record to
// record. None is dropped, which lets a case list just the commands it expects, in order.
Commands Feed(ConsoleKeyFilter& filter, const Records& records) {
    Commands commands;
    for (const ConsoleKeyRecord& record : records) {
        if (const KeyCommand command = filter.Feed(record); command != KeyCommand::None) {
            commands.push_back(command);
        }
    }
    return commands;
}

// A press counts when its key is not held already. For T down three times, up, then down, the
// first press and the one after the key-up tick, which makes two. Records with key 0 are outside
// this rule, so two of them with a t make two ticks with no key-up between.
TEST(ConsoleKeyFilterTest, RecordsBecomeCommands) {
    const struct {
        const char* name;
        Records records;
        Commands commands; // None left out
    } cases[] = {
        {"tick keys", Typed({{'T', u't'}, {kSpace, u' '}, {kReturn, u'\r'}}),
         Commands(3, KeyCommand::Tick)},
        {"shifted T",
         {Down(kShift), Down('T', u'T'), Up('T', u'T'), Up(kShift)},
         {KeyCommand::Tick}},
        {"quit keys: q, Esc, Ctrl+C, Ctrl+D",
         Typed({{'Q', u'q'}, {kEscape, u'\x1b'}, {'C', u'\x03'}, {'D', u'\x04'}}),
         Commands(4, KeyCommand::Quit)},
        {"modifiers, arrows, Ctrl+Z and other characters do nothing",
         Typed({{kShift, 0},
                {kControl, 0},
                {kLeft, 0},
                {'Z', u'\x1a'},
                {'A', u'a'},
                {'E', u'\u00e9'},
                {'1', u'1'}}),
         {}},
        {"a held key counts once",
         {Down('T', u't'), Down('T', u't'), Down('T', u't'), Up('T', u't'), Down('T', u't')},
         Commands(2, KeyCommand::Tick)},
        {"a key-up alone does nothing", {Up('T', u't'), Up(kReturn, u'\r')}, {}},
        {"two keys held over each other each count once",
         {Down('T', u't'), Down(kSpace, u' '), Down('T', u't'), Down(kSpace, u' '), Up('T', u't'),
          Down('T', u't')},
         Commands(3, KeyCommand::Tick)},
        {"a held Shift does not hold the T",
         {Down(kShift), Down('T', u'T'), Up('T', u'T'), Down(kShift), Down('T', u'T')},
         Commands(2, KeyCommand::Tick)},
        {"records of no key (a paste, an input method) each count",
         {Down(0, u't'), Down(0, u't'), Down(0, u'q')},
         {KeyCommand::Tick, KeyCommand::Tick, KeyCommand::Quit}},
    };
    for (const auto& c : cases) {
        // A new filter for each case, since several cases end with a key still down, and that
        // key's first press in the next case would be lost.
        ConsoleKeyFilter filter;
        EXPECT_EQ(Feed(filter, c.records), c.commands) << c.name;
    }
}

// The second press gives None because T is held. Without the Reset the third would give None as
// well, and T would stay dead until a key-up arrived.
TEST(ConsoleKeyFilterTest, ResetLetsHeldKeysGo) {
    ConsoleKeyFilter filter;
    EXPECT_EQ(filter.Feed(Down('T', u't')), KeyCommand::Tick);
    EXPECT_EQ(filter.Feed(Down('T', u't')), KeyCommand::None);
    // Its key-up went to another window.
    filter.Reset();
    EXPECT_EQ(filter.Feed(Down('T', u't')), KeyCommand::Tick);
}

} // namespace

} // namespace pulmetra
