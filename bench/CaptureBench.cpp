// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's costs: the report of a sample up to a day long, keeping a
// tap, analysing 100,000 taps, the tick command and the timer poll. After the runs it checks the
// goals below, prints the verdict and exits 1 when one is missed.
//
//   pulmetra-bench [Google Benchmark options]

#include "capture/SampleReport.h"
#include "capture/TapArchive.h"
#include "capture/TapCapture.h"
#include "stats/TapAnalysis.h"
#include "tests/support/FakeClock.h"
#include "tests/support/RecordingDisplay.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace pulmetra {

namespace {

// A sample of the given size, ticks about 50 ms apart with a little jitter.
TickList UnevenSample(std::int64_t count) {
    TickList ticks;
    std::int64_t time = FakeClock::kStart;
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

// The window keeps each tap as it comes, beside the tick command; at 20 taps
// a second for a day, with the blocks it makes and the memory it first
// touches on the way.
void BM_ArchiveTap(benchmark::State& state) {
    TapArchive archive;
    std::int64_t time = FakeClock::kStart;
    std::int64_t taps = 0;
    for (auto _ : state) {
        archive.AddTap(time += 50);
        if (++taps == 1'728'000) {
            state.PauseTiming();
            archive = TapArchive();
            taps = 0;
            state.ResumeTiming();
        }
    }
    benchmark::DoNotOptimize(archive.MemoryBytes());
}
BENCHMARK(BM_ArchiveTap);

// A sample tap by tap, as the per-tap export and a chart of it need it.
void BM_AnalyseTaps(benchmark::State& state) {
    std::vector<std::int64_t> times;
    for (const TTick& tick : UnevenSample(state.range(0))) {
        times.push_back(tick.FTime);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(AnalyseTaps(times));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AnalyseTaps)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// The tick command with its counter text, into a sample that keeps growing.
// The display keeps the texts the way a label would, so formatting them is
// not optimised away.
void BM_TickCommand(benchmark::State& state) {
    RecordingDisplay display(RecordingDisplay::Events::Dropped);
    FakeClock clock;
    TapCapture engine(display, clock.Source(), ".");
    for (auto _ : state) {
        clock.Advance(50);
        engine.TickCommand();
        benchmark::DoNotOptimize(display.TicksText().data());
    }
}
BENCHMARK(BM_TickCommand);

// A poll while capturing: the limit tests and the elapsed-time text.
void BM_TimerPoll(benchmark::State& state) {
    RecordingDisplay display(RecordingDisplay::Events::Dropped);
    FakeClock clock;
    TapCapture engine(display, clock.Source(), ".");
    engine.TickCommand();
    for (auto _ : state) {
        engine.TimerPoll();
        benchmark::DoNotOptimize(display.TimerText().data());
    }
}
BENCHMARK(BM_TimerPoll);

// The goals: an upper bound on one iteration's CPU time. CPU time rather
// than wall time, so that the verdict is on the code's cost, whatever else
// the machine runs.
struct Goal {
    const char* benchmark;
    double maxNs;
    const char* why;
};
constexpr Goal kGoals[] = {
    // The longest sample, a day at 20 taps a second, reports while the
    // window waits: within one frame at 60 Hz.
    {"BM_ReportSample/1728000", 16e6, "a day-long sample's report within one 16 ms frame"},
    // Small beside the millisecond that the time stamps resolve, so that
    // the window's thread is free for the next tap.
    {"BM_ArchiveTap", 1e3, "a tap kept within a thousandth of a ms"},
    // Half of the 100 ms in which a chart of as many taps is drawn.
    {"BM_AnalyseTaps/100000", 50e6, "a 100,000-tap sample analysed within 50 ms"},
    {"BM_TickCommand", 10e3, "a tap's handling within a hundredth of a ms"},
    {"BM_TimerPoll", 10e3, "a poll within a hundredth of a ms"},
};

// The console's report, keeping each run's CPU time per iteration.
class GoalReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0) {
                FCpuNs[run.benchmark_name()].push_back(run.cpu_accumulated_time * 1e9 /
                                                       static_cast<double>(run.iterations));
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints each goal's verdict over every repetition; false when one was
    // missed. A benchmark that a filter left out has none.
    bool CheckGoals() const {
        bool allMet = true;
        std::printf("\nGoals, CPU time of one iteration (the worst repetition):\n");
        for (const Goal& goal : kGoals) {
            const auto found = FCpuNs.find(goal.benchmark);
            if (found == FCpuNs.end()) {
                std::printf("  %-24s not run\n", goal.benchmark);
                continue;
            }
            const double worst = *std::max_element(found->second.begin(), found->second.end());
            const bool met = worst <= goal.maxNs;
            allMet = allMet && met;
            std::printf("  %-24s %10.0f ns, goal <= %.0f ns (%s): %s\n", goal.benchmark, worst,
                        goal.maxNs, goal.why, met ? "met" : "MISSED");
        }
        std::printf("Goals: %s\n", allMet ? "met" : "MISSED");
        return allMet;
    }

private:
    std::map<std::string, std::vector<double>, std::less<>> FCpuNs;
};

} // namespace

int Main(int argc, char* argv[]) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.CheckGoals() ? 0 : 1;
}

} // namespace pulmetra

int main(int argc, char* argv[]) {
    return pulmetra::Main(argc, argv);
}
