// SPDX-License-Identifier: GPL-3.0-or-later
// The chart of a 100,000-tap sample: from its time stamps to the picture
// the chart window shows (1000 x 700 pixels), and to an SVG and a PNG file
// of that size, each timed from the time stamps on, so that the analysis and
// the decimation count. Goal: each within 100 ms of CPU time (the median of
// the runs; the slowest run and the wall-clock time are printed beside it,
// the latter for a quiet machine only, since other work stretches it).
// Exits 1 when the goal is missed.
//
//   chart-bench [--runs N]

#include "chart/ChartFile.h"
#include "chart/SampleChart.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <random>
#include <string_view>
#include <vector>

namespace pulmetra {

namespace {

constexpr std::size_t kTaps = 100'000;
constexpr int kWidth = 1000;
constexpr int kHeight = 700;
constexpr double kGoalMs = 100.0;

// 120 BPM with a human's scatter, a slow drift and, now and then, a tap
// doubled or missed, so that every part of the chart has work to do.
std::vector<std::int64_t> LongSample() {
    std::mt19937 random(19);
    std::normal_distribution<double> scatter(0.0, 12.0);
    std::uniform_int_distribution<int> odd(0, 999);
    std::vector<std::int64_t> times;
    times.reserve(kTaps);
    double beat = 0;
    while (times.size() < kTaps) {
        const int chance = odd(random);
        if (chance == 0) {
            beat += 500; // missed
        }
        times.push_back(static_cast<std::int64_t>(beat + scatter(random)));
        if (chance == 1 && times.size() < kTaps) {
            times.push_back(times.back() + 90); // doubled
        }
        beat += 500 + static_cast<double>(times.size()) * 1e-5;
    }
    std::sort(times.begin(), times.end());
    return times;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Timing {
    const char* what;
    std::vector<double> cpuMs;
    std::vector<double> wallMs;
};

double CpuMs() {
    return static_cast<double>(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
}

} // namespace

int Main(int argc, char* argv[]) {
    int runs = 11;
    if (argc == 3 && std::string_view(argv[1]) == "--runs" && std::atoi(argv[2]) > 0) {
        runs = std::atoi(argv[2]);
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: chart-bench [--runs N]\n");
        return 2;
    }
    const std::vector<std::int64_t> times = LongSample();
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kWidth) * kHeight);
    std::size_t bytes = 0;
    Timing timings[] = {
        {"picture for the window", {}, {}}, {"SVG file", {}, {}}, {"PNG file", {}, {}}};
    const std::function<void()> outputs[] = {
        [&] {
            const ChartData data = SampleChart(times, 1, ".");
            // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the image's bytes
            DrawChartPixels(data, reinterpret_cast<unsigned char*>(pixels.data()), kWidth, kHeight,
                            kWidth * 4);
        },
        [&] {
            bytes =
                RenderChartFile(SampleChart(times, 1, "."), ChartFileFormat::Svg, kWidth, kHeight)
                    .bytes.size();
        },
        [&] {
            bytes =
                RenderChartFile(SampleChart(times, 1, "."), ChartFileFormat::Png, kWidth, kHeight)
                    .bytes.size();
        },
    };
    for (int run = 0; run < runs; ++run) {
        for (std::size_t i = 0; i < std::size(outputs); ++i) {
            const double cpuStart = CpuMs();
            const auto start = std::chrono::steady_clock::now();
            outputs[i]();
            const std::chrono::duration<double, std::milli> took =
                std::chrono::steady_clock::now() - start;
            timings[i].cpuMs.push_back(CpuMs() - cpuStart);
            timings[i].wallMs.push_back(took.count());
        }
    }
    const ChartData data = SampleChart(times, 1, ".");
    std::size_t marked = 0;
    for (const TapFlag mark : data.marks) {
        marked += mark != TapFlag::None ? 1 : 0;
    }
    std::printf("Chart of a sample of %zu taps (%zu marked doubled or missed), %d x %d, %d runs; "
                "the PNG file has %zu bytes\n",
                times.size(), marked, kWidth, kHeight, runs, bytes);
    bool met = true;
    std::printf("  %-24s %9s %9s %9s\n", "", "CPU ms", "slowest", "wall ms");
    for (const Timing& timing : timings) {
        const double median = Median(timing.cpuMs);
        met = met && median <= kGoalMs;
        std::printf("  %-24s %9.1f %9.1f %9.1f\n", timing.what, median,
                    *std::max_element(timing.cpuMs.begin(), timing.cpuMs.end()),
                    Median(timing.wallMs));
    }
    std::printf("Goal (each within %.0f ms of CPU time, median of the runs): %s\n", kGoalMs,
                met ? "met" : "MISSED");
    return met ? 0 : 1;
}

} // namespace pulmetra

int main(int argc, char* argv[]) {
    return pulmetra::Main(argc, argv);
}
