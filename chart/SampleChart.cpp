// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/SampleChart.h"

#include "capture/FixedDecimal.h"
#include "capture/TempoText.h"
#include "stats/SampleMeasures.h"
#include "stats/TapAnalysis.h"

#include <string>

namespace pulmetra {

namespace {

// Turns a sample's taps into the data a chart is drawn from. Finished and live samples both take
// their series and marks from AnalyseTaps, by way of FillFromAnalysis. ChartOf passes a finished
// sample on to SampleChart; for a live one it then replaces the tact with the estimate's, so the
// analysis has to be filled in first.
std::string TapCount(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " tap" : " taps");
}

// The deviations, intervals, tact and marks of the taps.
void FillFromAnalysis(ChartData& data, std::span<const std::int64_t> times) {
    const TapAnalysis analysis = AnalyseTaps(times);
    data.deviationsMs.assign(analysis.deviationsMs.begin(), analysis.deviationsMs.end());
    data.intervalsMs.assign(analysis.intervals.begin(), analysis.intervals.end());
    data.marks = analysis.flags;
    // Fewer than two taps have no interval, so the tact stays empty instead of showing a number.
    if (times.size() >= 2) {
        data.tactMs = analysis.tactMs;
    }
}

} // namespace

ChartData SampleChart(std::span<const std::int64_t> times, std::size_t sampleNumber,
                      std::string_view decimalSeparator) {
    ChartData data;
    data.decimalSeparator = decimalSeparator;
    FillFromAnalysis(data, times);
    // The BPM as the sample's report gives it.
    const std::optional<SampleMeasures> measures = MeasureSample(times);
    data.title = "Sample " + std::to_string(sampleNumber) + ": " +
                 (measures ? FormatFixed(measures->bpm, 2, decimalSeparator) + " BPM"
                           : std::string("single stroke")) +
                 ", " + TapCount(times.size());
    return data;
}

ChartData ChartOf(const ChartSubject& subject, const ChartTexts& texts) {
    if (!subject.live) {
        return SampleChart(subject.times, subject.sampleNumber, texts.decimalSeparator);
    }
    ChartData data;
    data.decimalSeparator = texts.decimalSeparator;
    FillFromAnalysis(data, subject.times);
    data.title = "Sample " + std::to_string(subject.sampleNumber) +
                 " (capturing): " + TapCount(subject.times.size());
    // Readiness alone decides the subtitle: it is written even when the estimate is empty, while
    // the tact below needs a real one.
    if (subject.estimateReady) {
        data.subtitle = "Live estimate: " +
                        TempoText(subject.estimate, texts.decimalSeparator, texts.plusMinus) +
                        " (95 % interval)";
    }
    // Otherwise the tact from the analysis stays and there is no band; the test on bpm also keeps
    // the division from zero.
    if (subject.estimate && subject.estimate->bpm > 0) {
        const TempoEstimate& estimate = *subject.estimate;
        // The live tact is the estimate's, and its band the interval's.
        data.tactMs = 60'000.0 / estimate.bpm;
        // Tempo and tact run opposite ways, so the fastest tempo gives the band's low end: 120 BPM
        // with a half width of 20 gives a tact of 500 ms and a band from about 428.6 to 600 ms. A
        // half width as large as the BPM has no finite upper end, so no band is set.
        const double slowest = estimate.bpm - estimate.halfWidthBpm;
        if (slowest > 0) {
            data.tactBand =
                TactBand{60'000.0 / (estimate.bpm + estimate.halfWidthBpm), 60'000.0 / slowest};
        }
    }
    return data;
}

} // namespace pulmetra
