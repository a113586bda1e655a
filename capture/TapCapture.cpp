// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/TapCapture.h"

#include "capture/ElapsedText.h"
#include "capture/SampleReport.h"
#include "stats/TimeDifference.h"

#include <string>
#include <utility>

namespace pulmetra {

// Groups ticks into samples. The first TickCommand() while idle starts a sample and later ones
// extend it; TimerPoll() ends it once its last or first tick is too old. The end goes to the
// display first and then to the observer. The ticks stay in FTicks until the next sample starts,
// so they can still be read after the report.
TapCapture::TapCapture(CaptureDisplay& display, Clock clock, std::string decimalSeparator)
    : FDisplay(display), FClock(std::move(clock)), FDecimalSeparator(std::move(decimalSeparator)) {}

TapCapture::~TapCapture() {
    ClearTicks();
}

void TapCapture::TickCommand(std::optional<std::int64_t> pressTime) {
    const bool startsSample = !FCapturing;
    if (FCapturing) {
        AddTick(pressTime);
    } else {
        // Must come before AddTick(): it empties the list and resets FFirstTick, which makes the
        // new tick the first.
        StartSample();
        AddTick(pressTime);
        FCapturing = true;
    }
    FDisplay.SetTicksText(std::to_string(FTicks.size()));
    if (FObserver != nullptr) {
        FObserver->TickTaken(*FLastTick, startsSample);
    }
}

void TapCapture::TimerPoll() {
    if (!FCapturing) {
        return;
    }
    const std::int64_t now = FClock();
    // While capturing there is at least one tick, so both pointers are set. A gap of exactly 2,000
    // ms does not end the sample yet.
    if (SaturatingDifference(now, FLastTick->FTime) > kMaxGapMs ||
        SaturatingDifference(now, FFirstTick->FTime) > kMaxSpanMs) {
        FinishSample();
        return;
    }
    ShowElapsed(now);
}

void TapCapture::AddTick(std::optional<std::int64_t> pressTime) {
    FLastTick = &FTicks.emplace_back(pressTime ? *pressTime : FClock());
    if (FFirstTick == nullptr) {
        FFirstTick = FLastTick;
    }
}

void TapCapture::StartSample() {
    ClearTicks();
    FDisplay.SetDisplayColour(DisplayColour::Green);
}

void TapCapture::ClearTicks() {
    // A finished day-long sample should not hold its memory for the session;
    // a short one leaves too little to be worth a new allocation per sample.
    constexpr std::size_t kWorthShrinking = 4096;
    const bool large = FTicks.size() > kWorthShrinking;
    FTicks.clear();
    if (large) {
        FTicks.shrink_to_fit();
    }
    // The ticks they pointed to are gone, and AddTick() takes a null FFirstTick as the sign of a
    // new sample.
    FFirstTick = nullptr;
    FLastTick = nullptr;
}

void TapCapture::ShowElapsed(std::int64_t time) {
    FDisplay.SetTimerText(ElapsedText(SaturatingDifference(time, FFirstTick->FTime)));
}

void TapCapture::FinishSample() {
    // Earlier polls showed time running on past the last tick; this sets the text back to the
    // sample's real span.
    ShowElapsed(FLastTick->FTime);
    FDisplay.SetDisplayColour(DisplayColour::WindowText);
    FCapturing = false;
    ReportSample();
}

void TapCapture::ReportSample() {
    const auto measures = MeasureSample(FTicks, &TTick::FTime);
    FDisplay.AppendReportLine("");
    SampleReportLines(measures, FDecimalSeparator, FReportLines);
    for (const std::string& line : FReportLines) {
        FDisplay.AppendReportLine(line);
    }
    if (FObserver != nullptr) {
        FObserver->SampleFinished(FTicks, measures);
    }
}

} // namespace pulmetra
