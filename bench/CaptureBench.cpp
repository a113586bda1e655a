#include "capture/SampleReport.h"
#include "capture/TapCapture.h"

#include <benchmark/benchmark.h>
#include <string>

namespace pulmetra {

namespace {

// Keeps the texts the way a label would, so formatting them is not optimised away.
class TextKeepingDisplay final : public CaptureDisplay {
public:
    void SetTimerText(std::string_view text) override { FTimer = text; }
    void SetTicksText(std::string_view text) override { FTicks = text; }
    void SetDisplayColour(DisplayColour /*colour*/) override {}
    void AppendReportLine(std::string_view line) override { FLast = line; }

    std::string FTimer, FTicks, FLast;
};

// A sample of the given size, ticks about 50 ms apart with a little jitter.
TickList UnevenSample(std::int64_t count) {
    TickList ticks;
    std::int64_t time = 13'400'000'000'000;
    for (std::int64_t i = 0; i < count; ++i) {
        ticks.emplace_back(time);
        time += 45 + (i * 7919) % 11;
    }
    return ticks;
}

void BM_ReportSample(benchmark::State& state) {
    const TickList ticks = UnevenSample(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(SampleReportLines(MeasureSample(ticks, &TTick::FTime), "."));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReportSample)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(100'000)
    ->Arg(1'728'000)
    ->Unit(benchmark::kMicrosecond);

// The tick command with its counter text, into a sample that keeps growing.
void BM_TickCommand(benchmark::State& state) {
    TextKeepingDisplay display;
    std::int64_t now = 13'400'000'000'000;
    TapCapture engine(
        display, [&now] { return now; }, ".");
    for (auto _ : state) {
        now += 50;
        engine.TickCommand();
        benchmark::DoNotOptimize(display.FTicks.data());
    }
}
BENCHMARK(BM_TickCommand);

// A poll while capturing: the limit tests and the elapsed-time text.
void BM_TimerPoll(benchmark::State& state) {
    TextKeepingDisplay display;
    std::int64_t now = 13'400'000'000'000;
    TapCapture engine(
        display, [&now] { return now; }, ".");
    engine.TickCommand();
    for (auto _ : state) {
        engine.TimerPoll();
        benchmark::DoNotOptimize(display.FTimer.data());
    }
}
BENCHMARK(BM_TimerPoll);

} // namespace

} // namespace pulmetra
