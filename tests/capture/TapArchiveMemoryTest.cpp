// SPDX-License-Identifier: GPL-3.0-or-later
// The archive's memory as the allocator hands it out, not as the archive
// counts it: every allocation of this program is counted by its usable size.

#include "capture/TapArchive.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <malloc.h>
#include <new>
#include <vector>

namespace {

std::atomic<std::int64_t> liveBytes{0};

void* Allocate(std::size_t size) {
    void* const block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    liveBytes += static_cast<std::int64_t>(malloc_usable_size(block));
    return block;
}

void Free(void* block) noexcept {
    if (block != nullptr) {
        liveBytes -= static_cast<std::int64_t>(malloc_usable_size(block));
        std::free(block);
    }
}

} // namespace

// NOLINTBEGIN(misc-new-delete-overloads): the sized and array forms go to these
void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void operator delete(void* block) noexcept {
    Free(block);
}
void operator delete[](void* block) noexcept {
    Free(block);
}
void operator delete(void* block, std::size_t /*size*/) noexcept {
    Free(block);
}
void operator delete[](void* block, std::size_t /*size*/) noexcept {
    Free(block);
}
// NOLINTEND(misc-new-delete-overloads)

namespace pulmetra {

namespace {

struct MemoryCase {
    const char* name;
    std::int64_t tapsPerSample;
};

class TapArchiveMemoryTest : public testing::TestWithParam<MemoryCase> {};

// A window's worth and more of taps, in samples of one size: single strokes
// are the worst case for anything kept per sample.
TEST_P(TapArchiveMemoryTest, StaysWithinEightAndAHalfBytesATap) {
    constexpr std::int64_t kTaps = 2'000'000;
    constexpr std::int64_t kSmallConstant = std::int64_t{16} * 1024;
    const std::int64_t beforeArchive = liveBytes;
    double bytesPerTap = 0.0;
    {
        TapArchive archive;
        std::vector<std::int64_t> sample;
        std::int64_t time = 13'400'000'000'000;
        const std::int64_t atStart = liveBytes;
        for (std::int64_t tap = 0; tap < kTaps; tap += GetParam().tapsPerSample) {
            sample.clear();
            for (std::int64_t i = 0; i < GetParam().tapsPerSample; ++i) {
                sample.push_back(time += 500);
            }
            archive.AddSample(sample);
        }
        const std::int64_t used =
            liveBytes - atStart - static_cast<std::int64_t>(malloc_usable_size(sample.data()));
        bytesPerTap = static_cast<double>(used) / static_cast<double>(kTaps);
        EXPECT_LE(used, kTaps * 17 / 2 + kSmallConstant) << bytesPerTap << " bytes a tap";
        EXPECT_EQ(archive.TapCount(), static_cast<std::size_t>(kTaps));
    }
    EXPECT_EQ(liveBytes, beforeArchive) << "all given back";
    RecordProperty("bytes_per_tap", std::to_string(bytesPerTap));
}

INSTANTIATE_TEST_SUITE_P(Samples, TapArchiveMemoryTest,
                         testing::Values(MemoryCase{"SingleStrokes", 1}, MemoryCase{"Bars", 4},
                                         MemoryCase{"Long", 100'000}),
                         [](const testing::TestParamInfo<MemoryCase>& info) {
                             return info.param.name;
                         });

} // namespace

} // namespace pulmetra
