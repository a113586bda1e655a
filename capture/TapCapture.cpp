#include "TapCapture.h"

#include "ElapsedText.h"
#include "SampleReport.h"
#include "TimeDifference.h"

#include <string>
#include <utility>

TapCapture::TapCapture(CaptureDisplay& display, Clock clock, std::string decimalSeparator)
    : FDisplay(display), FClock(std::move(clock)), FDecimalSeparator(std::move(decimalSeparator)) {}

TapCapture::~TapCapture() {
    ClearTicks();
}

void TapCapture::TickCommand() {
    if (FCapturing) {
        AddTick();
    } else {
        StartSample();
        AddTick();
        FCapturing = true;
    }
    FDisplay.SetTicksText(std::to_string(FTicks.size()));
}

void TapCapture::TimerPoll() {
    if (!FCapturing) {
        return;
    }
    const std::int64_t now = FClock();
    if (SaturatingDifference(now, FLastTick->FTime) > kMaxGapMs ||
        SaturatingDifference(now, FFirstTick->FTime) > kMaxSpanMs) {
        FinishSample();
        return;
    }
    ShowElapsed(now);
}

void TapCapture::AddTick() {
    FLastTick = &FTicks.emplace_back(FClock());
    if (FFirstTick == nullptr) {
        FFirstTick = FLastTick;
    }
}

void TapCapture::StartSample() {
    ClearTicks();
    FDisplay.SetDisplayColour(DisplayColour::Green);
}

void TapCapture::ClearTicks() {
    FTicks.clear();
    // A finished day-long sample should not hold its memory for the session.
    FTicks.shrink_to_fit();
    FFirstTick = nullptr;
    FLastTick = nullptr;
}

void TapCapture::ShowElapsed(std::int64_t time) {
    FDisplay.SetTimerText(ElapsedText(SaturatingDifference(time, FFirstTick->FTime)));
}

void TapCapture::FinishSample() {
    ShowElapsed(FLastTick->FTime);
    FDisplay.SetDisplayColour(DisplayColour::WindowText);
    FCapturing = false;
    ReportSample();
}

void TapCapture::ReportSample() {
    FDisplay.AppendReportLine("");
    for (const std::string& line : SampleReportLines(FTicks, FDecimalSeparator)) {
        FDisplay.AppendReportLine(line);
    }
}
