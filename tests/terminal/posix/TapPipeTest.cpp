// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal/posix/TapPipe.h"

#include "terminal/TerminalSession.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace pulmetra {

namespace {

using Times = std::vector<std::int64_t>;

// Too large for 32 bits, so a time narrowed on its way would not compare equal.
constexpr std::int64_t kStart = 13'400'000'000'000;

// The zero timeout makes this a look at the present state, without waiting.
bool Readable(int fd) {
    pollfd source{fd, POLLIN, 0};
    return poll(&source, 1, 0) == 1 && (source.revents & POLLIN) != 0;
}

void PushFromAnotherThread(const TapPipe& pipe, const Times& times) {
    std::thread midiThread([&] {
        for (const std::int64_t time : times) {
            pipe.Push(time);
        }
    });
    // After the join the pushes are done, so a following Take() needs no waiting.
    midiThread.join();
}

class ReportScreen final : public StatusScreen {
public:
    void ShowStatus(const StatusLine& /*status*/) override {}
    void PrintReportLine(std::string_view line) override { lines.emplace_back(line); }
    void PrintNotice(std::string_view /*line*/) override {}

    std::vector<std::string> lines;
};

TEST(TapPipeTest, CarriesTimesFromAnotherThreadInOrderAndWakesTheLoop) {
    const TapPipe pipe;
    EXPECT_FALSE(Readable(pipe.Fd()));
    EXPECT_EQ(pipe.Take().pressTimes, Times{});

    // A negative time and the largest one are to pass as ordinary values, not as marks of some
    // kind.
    const Times times{kStart, kStart + 500, kStart + 999, -1, INT64_MAX};
    PushFromAnotherThread(pipe, times);
    EXPECT_TRUE(Readable(pipe.Fd()));
    EXPECT_EQ(pipe.Take().pressTimes, times);
    EXPECT_FALSE(Readable(pipe.Fd()));
}

TEST(TapPipeTest, CarriesAChangeOfInputsBesideTheTaps) {
    const TapPipe pipe;
    pipe.Push(kStart);
    pipe.PushInputsChanged();
    // One above the least 64-bit value: it has to come back as a press time beside the change of
    // inputs.
    pipe.Push(INT64_MIN + 1);
    const TapPipe::Taken taken = pipe.Take();
    EXPECT_EQ(taken.pressTimes, (Times{kStart, INT64_MIN + 1}));
    EXPECT_TRUE(taken.inputsChanged);
    EXPECT_FALSE(pipe.Take().inputsChanged);
}

TEST(TapPipeTest, ManyTapsBeforeTheLoopLooksAllArrive) {
    const TapPipe pipe;
    Times times;
    for (std::int64_t i = 0; i < 1'000; ++i) {
        times.push_back(kStart + i * 250);
    }
    // Nothing is taken until the thread has ended, so the pipe has to hold the whole thousand.
    PushFromAnotherThread(pipe, times);
    EXPECT_EQ(pipe.Take().pressTimes, times);
}

TEST(TapPipeTest, ALateHandledTapKeepsItsTime) {
    const TapPipe pipe;
    std::int64_t now = kStart;
    ReportScreen screen;
    TerminalSession session(
        screen, [&now] { return now; }, ".", "+/-");

    PushFromAnotherThread(pipe, {kStart, kStart + 500, kStart + 1000});
    // Timed by their handling, the three taps would fall together at 1900 ms and give length 0. By
    // their own times they span 1000 ms, two intervals of 500, so 60000 / 500 = 120.00.
    now = kStart + 1'900; // the loop was busy meanwhile
    for (const std::int64_t time : pipe.Take().pressTimes) {
        session.Tick(time);
    }
    // 3001 - 1000 = 2001 ms after the last tap's own time, which ends the sample. Counted from the
    // handling at 1900 it would be 1101 ms, and no report would come.
    now = kStart + 3'001;
    session.Poll();
    ASSERT_GE(screen.lines.size(), 5U);
    EXPECT_EQ(screen.lines[2], "Length: 1000 ms");
    EXPECT_EQ(screen.lines[4], "Estimated BPM: 120.00");
}

} // namespace

} // namespace pulmetra
