// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/TapArchive.h"

#include "capture/SampleReport.h"

#include <algorithm>
#include <bit>

namespace pulmetra {

namespace {

// As MeasureSample decides it, from the ends alone.
bool IsSingleStroke(std::size_t count, std::int64_t first, std::int64_t last) {
    return count < 2 || last <= first;
}

std::size_t ReportLinesOf(bool singleStroke) {
    return singleStroke ? kSingleStrokeReportLines : kMeasuredReportLines;
}

} // namespace

void TapArchive::AddSample(std::span<const std::int64_t> times) {
    if (times.empty()) {
        return;
    }
    for (const std::int64_t time : times) {
        Append(time);
    }
    EndSample(IsSingleStroke(times.size(), times.front(), times.back()));
}

void TapArchive::AddSample(const TickList& ticks) {
    if (ticks.empty()) {
        return;
    }
    for (const TTick& tick : ticks) {
        Append(tick.FTime);
    }
    EndSample(IsSingleStroke(ticks.size(), ticks.front().FTime, ticks.back().FTime));
}

void TapArchive::Append(std::int64_t time) {
    const std::size_t offset = FTapCount % kBlockTaps;
    if (offset == 0) {
        FBlockStarts.push_back({FSampleCount, FReportLines});
        FBlocks.push_back(std::make_unique<Block>());
    }
    FBlocks.back()->times[offset] = time;
    ++FTapCount;
}

void TapArchive::EndSample(bool singleStroke) {
    const std::size_t last = FTapCount - 1;
    Block& block = *FBlocks[last / kBlockTaps];
    const std::size_t offset = last % kBlockTaps;
    const std::uint64_t bit = std::uint64_t{1} << (offset % kWordBits);
    block.sampleEnds[offset / kWordBits] |= bit;
    if (singleStroke) {
        block.singleStrokes[offset / kWordBits] |= bit;
    }
    ++FSampleCount;
    FReportLines += ReportLinesOf(singleStroke);
}

std::int64_t TapArchive::TimeAt(std::size_t tap) const {
    return FBlocks[tap / kBlockTaps]->times[tap % kBlockTaps];
}

std::size_t TapArchive::NthSampleEnd(std::size_t n) const {
    // The last block that starts with at most n samples ended before it.
    const auto after = std::upper_bound(
        FBlockStarts.begin(), FBlockStarts.end(), n,
        [](std::size_t wanted, const BlockStart& start) { return wanted < start.samplesEnded; });
    const auto blockIndex = static_cast<std::size_t>(after - FBlockStarts.begin()) - 1;
    std::size_t remaining = n - FBlockStarts[blockIndex].samplesEnded;
    const Block& block = *FBlocks[blockIndex];
    for (std::size_t word = 0; word < kBlockWords; ++word) {
        std::uint64_t ends = block.sampleEnds[word];
        const auto here = static_cast<std::size_t>(std::popcount(ends));
        if (remaining >= here) {
            remaining -= here;
            continue;
        }
        for (; remaining > 0; --remaining) {
            ends &= ends - 1; // drop the lowest
        }
        return blockIndex * kBlockTaps + word * kWordBits +
               static_cast<std::size_t>(std::countr_zero(ends));
    }
    return FTapCount; // not reached for n below the sample count
}

std::size_t TapArchive::SampleStart(std::size_t sample) const {
    return sample == 0 ? 0 : NthSampleEnd(sample - 1) + 1;
}

std::vector<std::int64_t> TapArchive::SampleTaps(std::size_t sample) const {
    std::vector<std::int64_t> taps;
    if (sample >= FSampleCount) {
        return taps;
    }
    const std::size_t start = SampleStart(sample);
    const std::size_t end = NthSampleEnd(sample) + 1;
    taps.reserve(end - start);
    for (std::size_t tap = start; tap < end; ++tap) {
        taps.push_back(TimeAt(tap));
    }
    return taps;
}

void TapArchive::ForEachSample(
    const std::function<void(std::size_t sample, std::span<const std::int64_t> taps)>& visit)
    const {
    std::vector<std::int64_t> taps;
    std::size_t sample = 0;
    for (std::size_t tap = 0; tap < FTapCount; ++tap) {
        taps.push_back(TimeAt(tap));
        const Block& block = *FBlocks[tap / kBlockTaps];
        const std::size_t offset = tap % kBlockTaps;
        if ((block.sampleEnds[offset / kWordBits] >> (offset % kWordBits) & 1U) != 0) {
            visit(sample++, taps);
            taps.clear();
        }
    }
}

std::optional<std::size_t> TapArchive::SampleAtReportLine(std::size_t line) const {
    if (line >= FReportLines) {
        return std::nullopt;
    }
    const auto after = std::upper_bound(
        FBlockStarts.begin(), FBlockStarts.end(), line,
        [](std::size_t wanted, const BlockStart& start) { return wanted < start.reportLines; });
    const auto blockIndex = static_cast<std::size_t>(after - FBlockStarts.begin()) - 1;
    // The report holding the line is that of a sample ending in this block.
    std::size_t sample = FBlockStarts[blockIndex].samplesEnded;
    std::size_t reportEnd = FBlockStarts[blockIndex].reportLines;
    const Block& block = *FBlocks[blockIndex];
    for (std::size_t word = 0; word < kBlockWords; ++word) {
        std::uint64_t ends = block.sampleEnds[word];
        while (ends != 0) {
            const std::uint64_t lowest = ends & (~ends + 1);
            reportEnd += ReportLinesOf((block.singleStrokes[word] & lowest) != 0);
            if (line < reportEnd) {
                return sample;
            }
            ++sample;
            ends &= ends - 1;
        }
    }
    return std::nullopt; // not reached for a line below the count
}

std::size_t TapArchive::FirstReportLine(std::size_t sample) const {
    const std::size_t end = NthSampleEnd(sample);
    const std::size_t blockIndex = end / kBlockTaps;
    std::size_t lines = FBlockStarts[blockIndex].reportLines;
    const Block& block = *FBlocks[blockIndex];
    const std::size_t offset = end % kBlockTaps;
    for (std::size_t word = 0; word <= offset / kWordBits; ++word) {
        std::uint64_t ends = block.sampleEnds[word];
        if (word == offset / kWordBits) {
            // Only the samples before this one.
            ends &= (std::uint64_t{1} << (offset % kWordBits)) - 1;
        }
        const std::uint64_t singles = block.singleStrokes[word] & ends;
        const auto singleCount = static_cast<std::size_t>(std::popcount(singles));
        const auto measuredCount = static_cast<std::size_t>(std::popcount(ends)) - singleCount;
        lines += singleCount * kSingleStrokeReportLines + measuredCount * kMeasuredReportLines;
    }
    return lines;
}

std::size_t TapArchive::MemoryBytes() const {
    return sizeof(*this) + FBlocks.capacity() * sizeof(FBlocks.front()) +
           FBlockStarts.capacity() * sizeof(BlockStart) + FBlocks.size() * sizeof(Block);
}

} // namespace pulmetra
