// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "capture/Tick.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace pulmetra {

// The taps of every finished sample, kept for a window's life: 8 bytes a tap
// and two bits (where its sample ends, and whether that sample was a single
// stroke), in fixed blocks so that growing never copies or doubles the
// store. About 8.3 bytes a tap in all, plus one block.
class TapArchive {
public:
    static constexpr std::size_t kBlockTaps = 1024;

    // A finished sample's taps in the order taken; an empty one is ignored,
    // since the engine never finishes one.
    void AddSample(std::span<const std::int64_t> times);
    void AddSample(const TickList& ticks);

    // The same a tap at a time, as the taps come: a day-long sample then
    // costs nothing more when it ends. The taps since the last finished
    // sample are no sample until FinishSample(), and DropUnfinished() (a
    // sample the window closed on) forgets them.
    void AddTap(std::int64_t time);
    void FinishSample();
    void DropUnfinished();

    // Finished samples and their taps only.
    std::size_t SampleCount() const { return FSampleCount; }
    std::size_t TapCount() const { return FFinishedTaps; }

    // Sample i's taps (from 0, oldest first).
    std::vector<std::int64_t> SampleTaps(std::size_t sample) const;
    // Every sample in turn, oldest first, without a lookup for each.
    void ForEachSample(const std::function<void(std::size_t sample,
                                                std::span<const std::int64_t> taps)>& visit) const;

    // Whose report holds line `line` of a report area that received the
    // engine's lines and nothing else (line 0 is the first appended, the
    // empty line before the first report); none past the last report.
    std::optional<std::size_t> SampleAtReportLine(std::size_t line) const;
    // The first report-area line of sample i's report (its empty line).
    std::size_t FirstReportLine(std::size_t sample) const;

    // Bytes held, this object included.
    std::size_t MemoryBytes() const;

private:
    static constexpr std::size_t kWordBits = 64;
    static constexpr std::size_t kBlockWords = kBlockTaps / kWordBits;

    struct Block {
        std::array<std::int64_t, kBlockTaps> times;
        // Bit k set: tap k is the last of its sample.
        std::array<std::uint64_t, kBlockWords> sampleEnds;
        // Bit k set on a sample's last tap: that sample was a single stroke.
        std::array<std::uint64_t, kBlockWords> singleStrokes;
    };
    // What came before a block, so that a lookup finds its block by bisection.
    struct BlockStart {
        std::size_t samplesEnded = 0; // in earlier blocks
        std::size_t reportLines = 0;  // of those samples
    };

    template <class Iterator, class TimeOf>
    void Append(Iterator tap, std::size_t count, TimeOf timeOf);
    void EndSample(bool singleStroke);
    std::int64_t TimeAt(std::size_t tap) const;
    // The tap index where sample i starts.
    std::size_t SampleStart(std::size_t sample) const;
    // The tap index of the (n + 1)-th sample end.
    std::size_t NthSampleEnd(std::size_t n) const;

    std::vector<std::unique_ptr<Block>> FBlocks;
    std::vector<BlockStart> FBlockStarts;
    std::size_t FTapCount = 0; // unfinished ones included
    std::size_t FFinishedTaps = 0;
    std::size_t FSampleCount = 0;
    std::size_t FReportLines = 0;
};

} // namespace pulmetra
