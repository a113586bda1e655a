// SPDX-License-Identifier: GPL-3.0-or-later
// The module the program loads for --midi-clock: on JACK where a server
// runs, as the MIDI input chooses, else on the ALSA sequencer.
#include "jackout/AlsaMidiClock.h"
#include "jackout/JackMidiClock.h"
#include "jackout/OpenJackOutput.h"
#include "midi/AlsaClockSequencer.h"
#include "midi/MidiSystem.h"
#include "platform/EnvironmentLocale.h"

#include <cstring>

extern "C" __attribute__((visibility("default"))) void
PulmetraOpenTempoOutput(const char* value, std::size_t size,
                        pulmetra::TempoOutputOpening* opening) {
    std::string typed(value, size);
    if (pulmetra::ChooseMidiSystem(pulmetra::SystemMidiProbe()) == pulmetra::MidiSystem::Alsa) {
        if (auto sequencer = pulmetra::OpenAlsaClockSequencer(pulmetra::kMidiClockPortName)) {
            opening->output = std::make_unique<pulmetra::AlsaMidiClock>(
                                  std::move(sequencer), std::move(typed), opening->settings,
                                  pulmetra::EnvironmentDecimalSeparatorUtf8())
                                  .release();
            return;
        }
    }
    // Else on JACK, which it waits for as the MIDI input does.
    pulmetra::OpenJackOutput(
        "midi-clock", *opening,
        [&typed](const pulmetra::TempoOutputSettings& settings, std::string decimal) {
            return std::make_shared<pulmetra::JackMidiClock>(std::move(typed), settings,
                                                             std::move(decimal));
        });
}
