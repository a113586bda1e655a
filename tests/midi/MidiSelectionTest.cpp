// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/MidiSelection.h"

#include "midi/MidiInputsText.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pulmetra {

namespace {

using Names = std::vector<std::string>;

// Checks how a port selection is applied to MIDI port names, how two port lists are turned into
// ports to open and ports to close, and how the open inputs are put into words. Decisions about a
// single name run from one table through PortSelected. The ComparePorts tests pass the present
// ports, the open ones and a selection, and read back both lists. The caller carries the open list
// from one call to the next, so a test that follows a port over time updates it itself.
const MidiSelection kAll{MidiSelection::Mode::All, {}};
const MidiSelection kOff{MidiSelection::Mode::Off, {}};

MidiSelection Named(std::string name) {
    return {MidiSelection::Mode::Named, std::move(name)};
}

struct SelectionCase {
    std::string name;
    MidiSelection selection;
    std::string port;
    bool selected;
};

class PortSelectedTest : public testing::TestWithParam<SelectionCase> {};

TEST_P(PortSelectedTest, Decides) {
    EXPECT_EQ(PortSelected(GetParam().port, GetParam().selection), GetParam().selected);
}

// The selection's name is looked for inside the port's name and not the other way round: "PAD2
// MIDI" is found in the longer port name, while "a2j:pad 2" does not fit into "a2j:pad".
INSTANTIATE_TEST_SUITE_P(
    Ports, PortSelectedTest,
    testing::Values(
        SelectionCase{"AllTakesAny", kAll, "Midi Through:Midi Through Port-0 14:0", true},
        SelectionCase{"OffTakesNone", kOff, "nanoPAD2:nanoPAD2 MIDI 1", false},
        SelectionCase{"NamePartAnywhere", Named("PAD2 MIDI"), "nanoPAD2:nanoPAD2 MIDI 1", true},
        SelectionCase{"NameIgnoresCase", Named("nanopad"), "nanoPAD2:nanoPAD2 MIDI 1", true},
        SelectionCase{"WholeName", Named("a2j:pad"), "a2j:pad", true},
        SelectionCase{"NameLongerThanThePort", Named("a2j:pad 2"), "a2j:pad", false},
        SelectionCase{"OtherName", Named("Launchpad"), "nanoKEY2:nanoKEY2 MIDI 1", false},
        SelectionCase{"NonAsciiLettersMatchAsWritten", Named("Fußschalter"), "Fußschalter:out",
                      true}),
    [](const testing::TestParamInfo<SelectionCase>& info) { return info.param.name; });

TEST(ComparePortsTest, OpensNewSelectedPortsInListOrderAndClosesVanishedOnes) {
    // "s:" occurs in "keys:out" and "drums:out" but not in "pad:out". The keys are open already,
    // so just the drums open, and "gone:out" closes because it is no longer present.
    const PortChanges changes = ComparePorts({"pad:out", "keys:out", "drums:out", "pad:out"},
                                             {"keys:out", "gone:out"}, Named("s:"));
    EXPECT_EQ(changes.opened, (Names{"drums:out"}));
    EXPECT_EQ(changes.closed, (Names{"gone:out"}));
}

TEST(ComparePortsTest, APortBackAfterItWentOpensAgain) {
    Names open;
    const Names present{"pad:out"};
    EXPECT_EQ(ComparePorts(present, open, kAll).opened, present);
    open = present;
    EXPECT_EQ(ComparePorts(present, open, kAll).opened, Names{});
    EXPECT_EQ(ComparePorts({}, open, kAll).closed, present);
    // The empty open list stands for the port having been closed in the step before.
    EXPECT_EQ(ComparePorts(present, {}, kAll).opened, present);
}

TEST(ComparePortsTest, OffOpensNothing) {
    EXPECT_EQ(ComparePorts({"pad:out"}, {}, kOff).opened, Names{});
}

TEST(MidiInputsTextTest, NamesTheInputsOrNothing) {
    EXPECT_EQ(MidiInputsText({}), "");
    EXPECT_EQ(MidiInputsText({"Pulmetra"}), "MIDI input: Pulmetra");
    EXPECT_EQ(MidiInputsText({"pad:out", "Pulmetra"}), "MIDI inputs: pad:out, Pulmetra");
}

} // namespace

} // namespace pulmetra
