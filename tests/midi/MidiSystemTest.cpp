// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/MidiSystem.h"

#include <gtest/gtest.h>
#include <optional>

namespace pulmetra {

namespace {

// Runs ChooseMidiSystem over the four possible answers of a probe made of two callables: JACK wins
// whenever it is there, ALSA counts when JACK is missing, and neither gives an empty optional.
MidiSystemProbe Probe(bool jack, bool alsa) {
    return {[jack] { return jack; }, [alsa] { return alsa; }};
}

TEST(ChooseMidiSystemTest, JackWhereAServerRunsElseAlsaElseNone) {
    EXPECT_EQ(ChooseMidiSystem(Probe(true, true)), MidiSystem::Jack);
    EXPECT_EQ(ChooseMidiSystem(Probe(true, false)), MidiSystem::Jack);
    EXPECT_EQ(ChooseMidiSystem(Probe(false, true)), MidiSystem::Alsa);
    EXPECT_EQ(ChooseMidiSystem(Probe(false, false)), std::nullopt);
}

} // namespace

} // namespace pulmetra
