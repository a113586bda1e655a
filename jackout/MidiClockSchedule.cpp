// SPDX-License-Identifier: GPL-3.0-or-later
#include "jackout/MidiClockSchedule.h"

#include <cmath>

namespace pulmetra {

// Turns a beat grid into timed MIDI clock bytes, one audio cycle at a time. Until Start has gone
// out, a new grid simply places the first beat afresh on a bar line; after that it waits in
// FNextGrid. Cycle steps through the current beat clock by clock, and NextBeat moves on at its
// end, where a waiting grid takes over. No lock guards this state, so calls must not overlap.
void MidiClockSchedule::StartOn(const FrameGrid& grid, double from) {
    const std::int64_t beat = grid.FirstBeatFrom(from);
    // Rounds up to a bar line: with 4 beats to a bar, beat 5 gives FloorDiv(8, 4) * 4 = 8, and
    // beat 8 stays 8.
    const std::int64_t downbeat = FloorDiv(beat + FBeatsPerBar - 1, FBeatsPerBar) * FBeatsPerBar;
    FGrid = grid;
    FNextGrid.reset();
    FBeatStart = grid.FrameOf(downbeat);
    FEndBeat = downbeat + 1;
    FBeatEnd = grid.FrameOf(FEndBeat);
    FClock = 0;
    FStartDue = true;
}

void MidiClockSchedule::Follow(const FrameGrid& grid, double from, std::int32_t beatsPerBar) {
    FBeatsPerBar = beatsPerBar;
    if (!FStarted) {
        StartOn(grid, from);
    } else {
        FNextGrid = grid;
    }
}

void MidiClockSchedule::Move(const FrameGrid& grid) {
    if (!FGrid) {
        return;
    }
    const FrameGrid& latest = FNextGrid ? *FNextGrid : *FGrid;
    // Both grids are asked for the same beat, so the difference is the placement's move alone.
    const double shift = grid.FrameOf(grid.beat) - latest.FrameOf(grid.beat);
    FBeatStart += shift;
    if (FNextGrid) {
        // The beat under way still runs on the old grid, so that one is moved but keeps its tempo,
        // while the waiting grid is replaced.
        FGrid->frame += shift;
        FBeatEnd += shift;
        FNextGrid = grid;
    } else {
        FGrid = grid;
        FBeatEnd = grid.FrameOf(FEndBeat);
    }
}

void MidiClockSchedule::NextBeat() {
    FClock = 0;
    FBeatStart = FBeatEnd;
    if (FNextGrid) {
        FGrid = FNextGrid;
        FNextGrid.reset();
        // Searching from half a new beat on keeps the joining beat from shrinking to almost
        // nothing: at 24000 frames a beat it lasts at least 12000.
        FEndBeat = FGrid->FirstBeatFrom(FBeatStart + FGrid->framesPerBeat / 2);
    } else {
        ++FEndBeat;
    }
    FBeatEnd = FGrid->FrameOf(FEndBeat);
}

double MidiClockSchedule::ClockFrame() const {
    return FBeatStart + (FBeatEnd - FBeatStart) * FClock / kClocksPerBeat;
}

std::size_t MidiClockSchedule::Cycle(std::int64_t first, std::uint32_t frames,
                                     std::span<Event> events) {
    std::size_t count = 0;
    if (FQuitting) {
        if (FStarted && !FStopped && !events.empty()) {
            events[count++] = {0, kStop};
            FStopped = true;
        }
        return count;
    }
    if (!FGrid) {
        return 0;
    }
    const auto begin = static_cast<double>(first);
    // Half a frame of slack, since a beat that rounds to the cycle's first frame is still in time.
    if (!FStarted && FBeatStart < begin - 0.5) {
        // Placed too late for its downbeat: the next one.
        StartOn(*FGrid, begin);
    }
    while (FBeatEnd <= begin) {
        NextBeat();
    }
    const std::int64_t end = first + frames;
    // Room for two, as Start and its clock go out together; what doesn't fit stays due for the
    // next cycle.
    while (count + 2 <= events.size()) {
        const auto at = static_cast<std::int64_t>(std::llround(ClockFrame()));
        if (at >= end) {
            break;
        }
        const auto offset = static_cast<std::uint32_t>(at < first ? 0 : at - first);
        if (FStartDue) {
            events[count++] = {offset, kStart};
            FStartDue = false;
            FStarted = true;
        }
        events[count++] = {offset, kClock};
        if (++FClock == kClocksPerBeat) {
            NextBeat();
        }
    }
    return count;
}

} // namespace pulmetra
