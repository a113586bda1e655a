// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32/TickKeys.h"

#include <gtest/gtest.h>

namespace pulmetra {

namespace {

using Kind = KeyMessage::Kind;
using Focus = KeyMessage::Focus;

// Gives CommandOfKey one key message at a time and checks the command it answers with. A row holds
// a whole message, so the answer has to follow from its kind, key, repeat flag, modifiers and
// focus, with nothing remembered from an earlier key.
struct KeyCase {
    const char* name;
    // Filled by position in the table, with three bools in a row: swapping repeat, alt and ctrl
    // still compiles and tests another key.
    KeyMessage message;
    KeyCommand command;
};

class TickKeysTest : public testing::TestWithParam<KeyCase> {};

TEST_P(TickKeysTest, DecidesBeforeTheDialogManager) {
    // A held key has to be told by the message's own repeat flag, as this single call sees no key
    // before it.
    EXPECT_EQ(CommandOfKey(GetParam().message), GetParam().command);
}

// Windows virtual-key codes of two keys for which the table expects no command, so that they keep
// their usual effect.
constexpr std::uint32_t kEscape = 0x1B;
constexpr std::uint32_t kF4 = 0x73;

// Best read in pairs. A fresh T on the button ticks, while the same key with repeat set is
// swallowed, so holding it adds no ticks. Alt+T ticks with either focus and arrives as SysKeyDown;
// with Ctrl down as well it arrives as KeyDown and is passed on, even though Alt is set. Ctrl+S
// saves with either focus, but Ctrl+A selects only in the report area. A key going up has the kind
// Other and is passed on, so one press cannot tick twice.
INSTANTIATE_TEST_SUITE_P(
    Keys, TickKeysTest,
    testing::Values(
        // message: kind, key, repeat, alt, ctrl, focus
        KeyCase{"TOnTheButton",
                {Kind::KeyDown, kVirtualKeyT, false, false, false, Focus::Button},
                KeyCommand::Tick},
        KeyCase{"SpaceOnTheButton",
                {Kind::KeyDown, kVirtualKeySpace, false, false, false, Focus::Button},
                KeyCommand::Tick},
        KeyCase{"EnterOnTheButton",
                {Kind::KeyDown, kVirtualKeyReturn, false, false, false, Focus::Button},
                KeyCommand::Tick},
        KeyCase{"HeldTRepeats",
                {Kind::KeyDown, kVirtualKeyT, true, false, false, Focus::Button},
                KeyCommand::Swallow},
        KeyCase{"HeldSpaceRepeats",
                {Kind::KeyDown, kVirtualKeySpace, true, false, false, Focus::Button},
                KeyCommand::Swallow},
        // The report area takes typed characters: T is its own there.
        KeyCase{"TInTheReportArea",
                {Kind::KeyDown, kVirtualKeyT, false, false, false, Focus::ReportArea},
                KeyCommand::PassOn},
        KeyCase{"EnterInTheReportArea",
                {Kind::KeyDown, kVirtualKeyReturn, false, false, false, Focus::ReportArea},
                KeyCommand::PassOn},
        KeyCase{"AltTOnTheButton",
                {Kind::SysKeyDown, kVirtualKeyT, false, true, false, Focus::Button},
                KeyCommand::Tick},
        KeyCase{"AltTInTheReportArea",
                {Kind::SysKeyDown, kVirtualKeyT, false, true, false, Focus::ReportArea},
                KeyCommand::Tick},
        KeyCase{"HeldAltT",
                {Kind::SysKeyDown, kVirtualKeyT, true, true, false, Focus::ReportArea},
                KeyCommand::Swallow},
        // AltGr arrives as Ctrl+Alt: a character on many keyboards.
        KeyCase{"AltGrT",
                {Kind::KeyDown, kVirtualKeyT, false, true, true, Focus::ReportArea},
                KeyCommand::PassOn},
        KeyCase{"AltF4",
                {Kind::SysKeyDown, kF4, false, true, false, Focus::Button},
                KeyCommand::PassOn},
        KeyCase{"CtrlTIsNoTick",
                {Kind::KeyDown, kVirtualKeyT, false, false, true, Focus::Button},
                KeyCommand::PassOn},
        KeyCase{"CtrlSOnTheButton",
                {Kind::KeyDown, kVirtualKeyS, false, false, true, Focus::Button},
                KeyCommand::Save},
        KeyCase{"CtrlSInTheReportArea",
                {Kind::KeyDown, kVirtualKeyS, false, false, true, Focus::ReportArea},
                KeyCommand::Save},
        KeyCase{"HeldCtrlSSavesOnce",
                {Kind::KeyDown, kVirtualKeyS, true, false, true, Focus::Button},
                KeyCommand::Swallow},
        KeyCase{"CtrlAInTheReportArea",
                {Kind::KeyDown, kVirtualKeyA, false, false, true, Focus::ReportArea},
                KeyCommand::SelectAll},
        KeyCase{"CtrlAOnTheButton",
                {Kind::KeyDown, kVirtualKeyA, false, false, true, Focus::Button},
                KeyCommand::PassOn},
        KeyCase{"TKeyUp",
                {Kind::Other, kVirtualKeyT, false, false, false, Focus::Button},
                KeyCommand::PassOn},
        KeyCase{"EscapeOnTheButton",
                {Kind::KeyDown, kEscape, false, false, false, Focus::Button},
                KeyCommand::PassOn}),
    [](const testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

} // namespace

} // namespace pulmetra
