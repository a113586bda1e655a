// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/TapArchive.h"

#include "capture/SampleReport.h"

#include <algorithm>
#include <bit>

namespace pulmetra {

namespace {

// As MeasureSample decides it, from the ends alone.
bool IsSingleStroke(std::size_t count, std::int64_t first, std::int64_t last) {
    // Two taps with the same time stamp, or with a clock that went back from 900 to 400, also
    // count as a single stroke, since the sample then has no positive length.
    return count < 2 || last <= first;
}

std::size_t ReportLinesOf(bool singleStroke) {
    return singleStroke ? kSingleStrokeReportLines : kMeasuredReportLines;
}

} // namespace

void TapArchive::AddSample(std::span<const std::int64_t> times) {
    // Taps added one at a time and not yet finished would otherwise become the start of this
    // sample.
    DropUnfinished();
    Append(times.begin(), times.size(), [](std::int64_t time) { return time; });
    FinishSample();
}

void TapArchive::AddSample(const TickList& ticks) {
    DropUnfinished();
    Append(ticks.begin(), ticks.size(), [](const TTick& tick) { return tick.FTime; });
    FinishSample();
}

void TapArchive::AddTap(std::int64_t time) {
    Append(&time, 1, [](std::int64_t tap) { return tap; });
}

template <class Iterator, class TimeOf>
void TapArchive::Append(Iterator tap, std::size_t count, TimeOf timeOf) {
    // A block at a time, so that a long sample costs a copy, not a lookup
    // per tap.
    while (count > 0) {
        // FTapCount is the index of the next free slot: after 1500 taps, that is block 1, offset
        // 476.
        const std::size_t block = FTapCount / kBlockTaps;
        const std::size_t offset = FTapCount % kBlockTaps;
        if (block == FBlocks.size()) {
            // Taken when the block's first tap arrives, so the totals hold just the samples ended
            // in earlier blocks. A sample that runs across the edge counts in the block where it
            // ends.
            FBlockStarts.push_back({FSampleCount, FReportLines});
            // make_unique zeroes the block, and FinishSample() relies on that: it sets bits but
            // clears none.
            FBlocks.push_back(std::make_unique<Block>());
        }
        const std::size_t here = std::min(count, kBlockTaps - offset);
        std::int64_t* const times = FBlocks[block]->times.data() + offset;
        for (std::size_t i = 0; i < here; ++i, ++tap) {
            times[i] = timeOf(*tap);
        }
        FTapCount += here;
        count -= here;
    }
}

void TapArchive::FinishSample() {
    const std::size_t count = FTapCount - FFinishedTaps;
    // Nothing came since the last finished sample, so a second call in a row changes nothing.
    if (count == 0) {
        return;
    }
    // Must run before FFinishedTaps moves on, as that is still the index of this sample's first
    // tap.
    const bool singleStroke = IsSingleStroke(count, TimeAt(FFinishedTaps), TimeAt(FTapCount - 1));
    const std::size_t last = FTapCount - 1;
    Block& block = *FBlocks[last / kBlockTaps];
    const std::size_t offset = last % kBlockTaps;
    const std::uint64_t bit = std::uint64_t{1} << (offset % kWordBits);
    // For a last tap at index 1500 the offset is 476, which is bit 28 of word 7.
    block.sampleEnds[offset / kWordBits] |= bit;
    if (singleStroke) {
        block.singleStrokes[offset / kWordBits] |= bit;
    }
    FFinishedTaps = FTapCount;
    ++FSampleCount;
    FReportLines += ReportLinesOf(singleStroke);
}

void TapArchive::DropUnfinished() {
    // The dropped taps need no cleaning in a block that stays: end bits are set only for finished
    // samples, and the next taps overwrite the times.
    FTapCount = FFinishedTaps;
    // Blocks made for them go: a block's start must count the samples ended
    // before it, and more may end before it is needed again.
    const std::size_t blocks = (FTapCount + kBlockTaps - 1) / kBlockTaps;
    // Rounded up, so 1024 finished taps keep one block, 1025 keep two and none keep no block.
    FBlocks.resize(blocks);
    FBlockStarts.resize(blocks);
}

std::int64_t TapArchive::TimeAt(std::size_t tap) const {
    return FBlocks[tap / kBlockTaps]->times[tap % kBlockTaps];
}

// Bisects the block starts, then counts end bits word by word inside one block. n must be below
// FSampleCount, which also guarantees that there is a block to find.
std::size_t TapArchive::NthSampleEnd(std::size_t n) const {
    // The last block that starts with at most n samples ended before it.
    const auto after = std::upper_bound(
        FBlockStarts.begin(), FBlockStarts.end(), n,
        [](std::size_t wanted, const BlockStart& start) { return wanted < start.samplesEnded; });
    // The first block starts with 0 samples ended, so the bisection lands past it and the
    // subtraction cannot wrap. With starts 0, 3, 3, 7 and n = 3 this gives block 2; block 1 is
    // passed over because no sample ended in it.
    const auto blockIndex = static_cast<std::size_t>(after - FBlockStarts.begin()) - 1;
    std::size_t remaining = n - FBlockStarts[blockIndex].samplesEnded;
    const Block& block = *FBlocks[blockIndex];
    for (std::size_t word = 0; word < kBlockWords; ++word) {
        std::uint64_t ends = block.sampleEnds[word];
        const auto here = static_cast<std::size_t>(std::popcount(ends));
        // The wanted end lies beyond this word, so all its ends are skipped at once.
        if (remaining >= here) {
            remaining -= here;
            continue;
        }
        for (; remaining > 0; --remaining) {
            // Subtracting one flips the lowest set bit and the zeros below it, so the AND clears
            // just that bit: 1100 becomes 1000.
            ends &= ends - 1; // drop the lowest
        }
        return blockIndex * kBlockTaps + word * kWordBits +
               static_cast<std::size_t>(std::countr_zero(ends));
    }
    return FFinishedTaps; // not reached for n below the sample count
}

std::size_t TapArchive::SampleStart(std::size_t sample) const {
    // A sample starts right after the end of the one before: with ends at taps 3 and 9, sample 1
    // starts at tap 4.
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
    // Stops at the finished taps, so the last tap read carries an end bit and no part of an
    // unfinished sample is visited.
    for (std::size_t tap = 0; tap < FFinishedTaps; ++tap) {
        taps.push_back(TimeAt(tap));
        const Block& block = *FBlocks[tap / kBlockTaps];
        const std::size_t offset = tap % kBlockTaps;
        if ((block.sampleEnds[offset / kWordBits] >> (offset % kWordBits) & 1U) != 0) {
            // The span points into a vector that is reused for the next sample, so a visitor must
            // copy what it wants to keep.
            visit(sample++, taps);
            taps.clear();
        }
    }
}

// Works like NthSampleEnd(), but bisects on report lines and then adds up report lengths until one
// passes the wanted line.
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
            // Isolates the lowest set bit, the earliest sample end left in the word, to look up
            // the same position in singleStrokes.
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

// The inverse of SampleAtReportLine(): the block's starting total plus the reports of the samples
// that end earlier in the same block. The sample must exist, as NthSampleEnd() requires.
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
        // Counts a whole word at once: three ends with one single stroke among them add 2 + 18 =
        // 20 lines.
        const std::uint64_t singles = block.singleStrokes[word] & ends;
        const auto singleCount = static_cast<std::size_t>(std::popcount(singles));
        const auto measuredCount = static_cast<std::size_t>(std::popcount(ends)) - singleCount;
        lines += singleCount * kSingleStrokeReportLines + measuredCount * kMeasuredReportLines;
    }
    return lines;
}

// The sizeof of front() is not evaluated, so an empty archive is fine here. The vectors count by
// capacity, the blocks by how many exist.
std::size_t TapArchive::MemoryBytes() const {
    return sizeof(*this) + FBlocks.capacity() * sizeof(FBlocks.front()) +
           FBlockStarts.capacity() * sizeof(BlockStart) + FBlocks.size() * sizeof(Block);
}

} // namespace pulmetra
