// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "jackout/FrameGrid.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace pulmetra {

// MIDI beat clock on the tapped grid: 24 clocks a beat, each at the frame
// where it falls. A beat's clocks are spread evenly between its start and
// the next beat's, so a new tempo takes over where a beat ends: the beat
// after it runs to the new grid's nearest beat at least half a beat on, and
// from there the new grid's beats follow. Start goes with the first clock,
// on a downbeat, so that a receiver's bars begin where the sample's did.
// Arithmetic only: the process callback runs it.
class MidiClockSchedule {
public:
    static constexpr int kClocksPerBeat = 24;
    static constexpr std::uint8_t kClock = 0xF8;
    static constexpr std::uint8_t kStart = 0xFA;
    static constexpr std::uint8_t kStop = 0xFC;

    struct Event {
        std::uint32_t offset = 0; // frames into the cycle
        std::uint8_t status = 0;

        friend bool operator==(const Event&, const Event&) = default;
    };

    // A new sample's grid, from the frame `from` (where it arrived) on.
    void Follow(const FrameGrid& grid, double from, std::int32_t beatsPerBar);
    // The same grid placed elsewhere (a new server, a stall): what is
    // scheduled moves with it.
    void Move(const FrameGrid& grid);
    // Stop goes at the next cycle's start, where the clock has started, and
    // nothing after it.
    void Quit() { FQuitting = true; }
    bool Quitting() const { return FQuitting; }

    // The bytes that fall in the cycle of `frames` from frame `first`, in
    // order, into events; returns how many. Those due before the cycle (it
    // ran late) go at its start, unless a whole beat late: those are gone.
    std::size_t Cycle(std::int64_t first, std::uint32_t frames, std::span<Event> events);

    bool Started() const { return FStarted; }
    bool Stopped() const { return FStopped; }

private:
    void StartOn(const FrameGrid& grid, double from);
    void NextBeat();
    double ClockFrame() const;

    std::int32_t FBeatsPerBar = 4;
    std::optional<FrameGrid> FGrid;     // where the beats come from
    std::optional<FrameGrid> FNextGrid; // takes over at the end of this beat
    double FBeatStart = 0;
    double FBeatEnd = 0;
    std::int64_t FEndBeat = 0; // FBeatEnd's beat on FGrid
    int FClock = 0;            // the next clock of the beat
    bool FStartDue = false;
    bool FStarted = false;
    bool FQuitting = false;
    bool FStopped = false;
};

} // namespace pulmetra
