// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/TapArchive.h"

#include "capture/SampleReport.h"
#include "stats/SampleMeasures.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace pulmetra {

namespace {

using Sample = std::vector<std::int64_t>;

// Samples of every size around the block's, single strokes among them, so
// that samples start, end and span across block boundaries.
std::vector<Sample> MixedSamples() {
    std::vector<Sample> samples;
    // Too large for 32 bits, so times cut short in storage would show up.
    std::int64_t time = 13'400'000'000'000;
    const std::vector<std::size_t> sizes = {1,    2, 5,  1,  1,  1023, 1,    1024, 3,
                                            2049, 1, 64, 63, 65, 1,    4000, 2,    1};
    for (std::size_t s = 0; s < sizes.size(); ++s) {
        Sample sample;
        for (std::size_t i = 0; i < sizes[s]; ++i) {
            sample.push_back(time);
            // Gaps vary from 300 to 499 ms, so taps read from a wrong position would not match by
            // chance as they could with an even beat.
            time += 300 + static_cast<std::int64_t>((i * 31 + s) % 200);
        }
        // A two-tap sample at one ms is a single stroke too.
        if (sizes[s] == 2 && s % 2 == 0) {
            // Of the two samples with two taps, the one at index 1 keeps its distinct times and is
            // measured; the one at index 16 becomes a single stroke.
            sample[1] = sample[0];
        }
        samples.push_back(sample);
        time += 2'500;
    }
    return samples;
}

// The report-area lines the engine appends for these samples: each line
// tagged with its sample.
std::vector<std::size_t> ReportLineOwners(const std::vector<Sample>& samples) {
    std::vector<std::size_t> owners;
    for (std::size_t s = 0; s < samples.size(); ++s) {
        const std::size_t lines = 1 + SampleReportLines(MeasureSample(samples[s]), ".").size();
        owners.insert(owners.end(), lines, s);
    }
    return owners;
}

TEST(TapArchive, GivesBackEverySampleAsAdded) {
    const std::vector<Sample> samples = MixedSamples();
    TapArchive archive;
    std::size_t taps = 0;
    for (const Sample& sample : samples) {
        archive.AddSample(sample);
        taps += sample.size();
    }
    EXPECT_EQ(archive.SampleCount(), samples.size());
    EXPECT_EQ(archive.TapCount(), taps);
    for (std::size_t s = 0; s < samples.size(); ++s) {
        EXPECT_EQ(archive.SampleTaps(s), samples[s]) << "sample " << s;
    }
    // An index past the end gives an empty list, not an error.
    EXPECT_TRUE(archive.SampleTaps(samples.size()).empty());

    std::vector<Sample> visited;
    archive.ForEachSample([&](std::size_t s, std::span<const std::int64_t> sampleTaps) {
        // Compared before the sample is stored, so samples must arrive in order from 0 with none
        // skipped or repeated.
        EXPECT_EQ(s, visited.size());
        visited.emplace_back(sampleTaps.begin(), sampleTaps.end());
    });
    EXPECT_EQ(visited, samples);
}

TEST(TapArchive, TakesTheEnginesTickList) {
    TickList ticks;
    for (const std::int64_t time : {5, 600, 1150}) {
        ticks.emplace_back(time);
    }
    TapArchive archive;
    archive.AddSample(ticks);
    // An empty list adds no sample, so the count below stays at 1.
    archive.AddSample(TickList{});
    EXPECT_EQ(archive.SampleCount(), 1U);
    EXPECT_EQ(archive.SampleTaps(0), (Sample{5, 600, 1150}));
}

TEST(TapArchive, TakesTapsAsTheyComeAndKeepsOnlyFinishedSamples) {
    const std::vector<Sample> samples = MixedSamples();
    TapArchive archive;
    std::size_t taps = 0;
    for (const Sample& sample : samples) {
        // A sample the window closed on, longer than two blocks, comes and
        // goes before each.
        for (std::int64_t i = 0; i < 2'500; ++i) {
            // None of these times is above zero, so a dropped tap that leaked into a real sample
            // would stand out.
            archive.AddTap(-i);
        }
        // Taps count only once their sample is finished; the 2,500 pending ones must not show
        // here.
        EXPECT_EQ(archive.TapCount(), taps);
        archive.DropUnfinished();
        for (const std::int64_t time : sample) {
            archive.AddTap(time);
        }
        // The loop runs by reference, so the address difference is the sample's index. The sample
        // now being taken is not counted until FinishSample.
        EXPECT_EQ(archive.SampleCount() + 1, &sample - samples.data() + 1U);
        archive.FinishSample();
        taps += sample.size();
    }
    archive.FinishSample(); // nothing new: no sample
    ASSERT_EQ(archive.SampleCount(), samples.size());
    EXPECT_EQ(archive.TapCount(), taps);
    for (std::size_t s = 0; s < samples.size(); ++s) {
        EXPECT_EQ(archive.SampleTaps(s), samples[s]) << "sample " << s;
    }
    const std::vector<std::size_t> owners = ReportLineOwners(samples);
    // Samples taken tap by tap must give the same line lookup as those added whole, with the
    // dropped taps leaving no lines behind.
    for (std::size_t line = 0; line < owners.size(); ++line) {
        EXPECT_EQ(archive.SampleAtReportLine(line), owners[line]) << "line " << line;
    }
    // Taps of a sample still being taken are no sample yet.
    archive.AddTap(1);
    std::size_t visited = 0;
    archive.ForEachSample([&visited](std::size_t, std::span<const std::int64_t>) { ++visited; });
    EXPECT_EQ(visited, samples.size());
    // The pending tap has no report yet, so the line after the last report still belongs to no
    // sample.
    EXPECT_EQ(archive.SampleAtReportLine(owners.size()), std::nullopt);
}

TEST(TapArchive, NamesTheSampleOfEveryReportLine) {
    const std::vector<Sample> samples = MixedSamples();
    TapArchive archive;
    for (const Sample& sample : samples) {
        archive.AddSample(sample);
    }
    const std::vector<std::size_t> owners = ReportLineOwners(samples);
    for (std::size_t line = 0; line < owners.size(); ++line) {
        EXPECT_EQ(archive.SampleAtReportLine(line), owners[line]) << "line " << line;
    }
    EXPECT_EQ(archive.SampleAtReportLine(owners.size()), std::nullopt);
    for (std::size_t s = 0; s < samples.size(); ++s) {
        const std::size_t first = archive.FirstReportLine(s);
        ASSERT_LT(first, owners.size());
        EXPECT_EQ(owners[first], s);
        EXPECT_TRUE(first == 0 || owners[first - 1] == s - 1) << "sample " << s;
    }
}

TEST(TapArchive, ReportLineCountsAreTheEngines) {
    // The archive's line lookup depends on these constants, so a line added to or taken from the
    // report must change them as well.
    EXPECT_EQ(1 + SampleReportLines(std::nullopt, ".").size(), kSingleStrokeReportLines);
    EXPECT_EQ(1 + SampleReportLines(MeasureSample(Sample{0, 500}), ".").size(),
              kMeasuredReportLines);
}

TEST(TapArchive, KeepsAtMostEightAndAHalfBytesATap) {
    // Single strokes are the worst case for anything kept per sample.
    TapArchive archive;
    // Its size is subtracted below, so that the fixed cost of an archive is not charged to the
    // taps.
    const TapArchive empty;
    for (std::int64_t i = 0; i < 300'000; ++i) {
        archive.AddSample(Sample{i * 3'000});
    }
    const auto perTap = static_cast<double>(archive.MemoryBytes() - empty.MemoryBytes()) /
                        static_cast<double>(archive.TapCount());
    // A 64-bit time alone takes 8 bytes, which leaves half a byte a tap for all bookkeeping, even
    // with one sample per tap.
    EXPECT_LE(perTap, 8.5);
    EXPECT_EQ(archive.SampleTaps(299'999), (Sample{std::int64_t{299'999} * 3'000}));
}

} // namespace

} // namespace pulmetra
