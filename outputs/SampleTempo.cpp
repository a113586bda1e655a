// SPDX-License-Identifier: GPL-3.0-or-later
#include "outputs/SampleTempo.h"

namespace pulmetra {

// Combines the report's BPM with the fit's grid, or returns a bare count when either is missing or
// unusable.
TempoMeasures SampleTempo(const TempoFit& fit, const std::optional<SampleMeasures>& measures) {
    TempoMeasures tempo;
    tempo.tapCount = static_cast<std::int64_t>(fit.Count());
    const std::optional<FittedGrid> grid = fit.Grid();
    if (!measures || !grid || !(grid->stepMs > 0.0)) {
        // Cut to at most 1, so that SingleStroke() holds even for five taps without a grid.
        tempo.tapCount = std::min<std::int64_t>(tempo.tapCount, 1);
        return tempo;
    }
    tempo.bpm = measures->bpm;
    tempo.originMs = fit.FirstTime();
    tempo.beatZeroMs = grid->startMs;
    tempo.periodMs = grid->stepMs;
    tempo.lastBeat = tempo.tapCount - 1;
    return tempo;
}

} // namespace pulmetra
