// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/MidiTapFilter.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pulmetra {

namespace {

using Message = std::vector<std::uint8_t>;

// Feeds raw MIDI messages to MidiTapFilter and checks which of them count as a tap. Each table row
// gives a list of messages and an equally long list of expected answers. TapsOf hands the messages
// in order to one filter, because the answer to a pedal message depends on those before it. The
// last test runs two filters side by side to show that this pedal state belongs to the filter
// object.
struct FilterCase {
    std::string name;
    // Given to one filter in turn.
    std::vector<Message> messages;
    // Whether each of them taps.
    std::vector<bool> taps;
};

std::vector<bool> TapsOf(const std::vector<Message>& messages) {
    // A new filter for each call lets every row start with no pedal pressed, whatever the row
    // before it did.
    MidiTapFilter filter;
    std::vector<bool> taps;
    taps.reserve(messages.size());
    for (const Message& message : messages) {
        taps.push_back(filter.Taps(message));
    }
    return taps;
}

class MidiTapFilterTest : public testing::TestWithParam<FilterCase> {};

TEST_P(MidiTapFilterTest, TapsOnTheRightMessages) {
    EXPECT_EQ(TapsOf(GetParam().messages), GetParam().taps);
}

// In a status byte the upper half is the kind and the lower half the channel, so 0x90 and 0x95 are
// both note-ons. Pedal values 127, 100, 0, 64 give true, false, false, true: 100 is still the
// first press, 0 releases it, and 64 is just enough to press again. A release on 0xB3 does not
// rearm 0xB0. Data bytes end at 0x7F, which is why a velocity of 0xC0 makes the message malformed.
INSTANTIATE_TEST_SUITE_P(
    Messages, MidiTapFilterTest,
    testing::Values(
        FilterCase{"NoteOnOnEveryChannel",
                   {{0x90, 60, 100}, {0x95, 36, 1}, {0x9F, 127, 127}},
                   {true, true, true}},
        FilterCase{
            "NoteOnWithVelocityZeroIsANoteOff", {{0x90, 60, 0}, {0x9A, 60, 0}}, {false, false}},
        FilterCase{"NoteOffWhateverItsVelocity", {{0x80, 60, 64}, {0x8F, 60, 0}}, {false, false}},
        FilterCase{"PedalPressThenHoldThenRelease",
                   {{0xB0, 64, 127}, {0xB0, 64, 100}, {0xB0, 64, 0}, {0xB0, 64, 64}},
                   {true, false, false, true}},
        FilterCase{"PedalThresholdIs64", {{0xB0, 64, 63}, {0xB0, 64, 64}}, {false, true}},
        FilterCase{"HalfPedalBelowTheThresholdDoesNotRearm",
                   {{0xB0, 64, 127}, {0xB0, 64, 70}, {0xB0, 64, 127}},
                   {true, false, false}},
        FilterCase{
            "PedalStateIsPerChannel",
            {{0xB0, 64, 127}, {0xB3, 64, 127}, {0xB3, 64, 0}, {0xB0, 64, 127}, {0xB3, 64, 127}},
            {true, true, false, false, true}},
        FilterCase{"OtherControllers",
                   {{0xB0, 7, 127}, {0xB0, 66, 127}, {0xB0, 67, 127}, {0xB0, 1, 90}},
                   {false, false, false, false}},
        FilterCase{"SystemRealTimeAndCommon",
                   {{0xF8}, {0xFA}, {0xFC}, {0xFE}, {0xFF}, {0xF1, 0x10}, {0xF2, 0, 0}},
                   {false, false, false, false, false, false, false}},
        FilterCase{"SystemExclusiveEvenIfItLooksLikeANote",
                   {{0xF0, 0x90, 60, 100, 0xF7}, {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}},
                   {false, false}},
        FilterCase{"OtherChannelMessages",
                   {{0xA0, 60, 100}, {0xC0, 5}, {0xD0, 100}, {0xE0, 0, 64}},
                   {false, false, false, false}},
        FilterCase{"MalformedNoteOn",
                   {{},
                    {0x90},
                    {0x90, 60},
                    {0x90, 60, 100, 0},
                    {0x90, 0x80, 100},
                    {0x90, 60, 0xC0},
                    {60, 100}},
                   {false, false, false, false, false, false, false}},
        FilterCase{"MalformedPedalLeavesItsStateAlone",
                   {{0xB0, 64}, {0xB0, 64, 0xFF}, {0xB0, 64, 127}},
                   {false, false, true}}),
    [](const testing::TestParamInfo<FilterCase>& info) { return info.param.name; });

TEST(MidiTapFilterTest, EachInputKeepsItsOwnPedal) {
    MidiTapFilter pad;
    MidiTapFilter keyboard;
    const Message pressed{0xB0, 64, 127};
    EXPECT_TRUE(pad.Taps(pressed));
    EXPECT_TRUE(keyboard.Taps(pressed));
    // No release came in between, so this is the same press still held.
    EXPECT_FALSE(pad.Taps(pressed));
}

} // namespace

} // namespace pulmetra
