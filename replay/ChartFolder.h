// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "capture/SampleObserver.h"
#include "chart/ChartModuleEntry.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pulmetra {

// `--chart=DIR`: one SVG chart per sample that ends, sample-0001.svg and
// on, each written whole or not at all. The first failure stops the
// charts; the replay then stops too.
class ChartFolder final : public SampleObserver {
public:
    static constexpr int kWidth = 1000;
    static constexpr int kHeight = 700;

    // The drawing comes from the chart module; tests hand in their own.
    ChartFolder(std::string folder, std::string decimalSeparator, WriteSampleChartFunction draw);

    void SampleFinished(const TickList& ticks,
                        const std::optional<SampleMeasures>& measures) override;

    // Why the charts stopped (a whole message, without "pulmetra: "); none
    // while they go well.
    const std::optional<std::string>& Failure() const { return FFailure; }

    // The file of the sample, by its number from 1.
    std::string FileOf(std::uint64_t sample) const;

private:
    const std::string FFolder;
    const std::string FDecimalSeparator;
    const WriteSampleChartFunction FDraw;
    std::uint64_t FSamples = 0;
    std::vector<std::int64_t> FTimes;
    std::string FBytes;
    std::optional<std::string> FFailure;
};

} // namespace pulmetra
