// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/EchoFilter.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pulmetra {

namespace {

struct Tap {
    int input;
    std::vector<std::uint8_t> message;
    std::int64_t time;
};

// One expected answer per tap, in the order of the taps; a list of another length fails the
// comparison.
struct EchoCase {
    std::string name;
    std::vector<Tap> taps;
    std::vector<bool> echoes;
};

// The two messages differ only in the note number, 36 against 38, so TwoPadsTogether fails if the
// filter ignores that byte.
const std::vector<std::uint8_t> kKick{0x99, 36, 100};
const std::vector<std::uint8_t> kSnare{0x99, 38, 100};

class EchoFilterTest : public testing::TestWithParam<EchoCase> {};

// One filter takes all taps of a case, as each answer depends on the taps before it. They go in by
// list order, not by time: EchoStampedFirst hands over 996 after 1000.
TEST_P(EchoFilterTest, FindsTheEchoes) {
    EchoFilter filter;
    std::vector<bool> echoes;
    echoes.reserve(GetParam().taps.size());
    for (const Tap& tap : GetParam().taps) {
        echoes.push_back(filter.IsEcho(tap.input, tap.message, tap.time));
    }
    EXPECT_EQ(echoes, GetParam().echoes);
}

// In WindowEdge, 1005 is 5 after the first tap and still an echo; 1011 is 11 after the first and 6
// after the echo, so too late for either. In NextBeatByTheOtherRoute input 2 leads at 1500, so
// input 1 becomes the echo.
INSTANTIATE_TEST_SUITE_P(
    Taps, EchoFilterTest,
    testing::Values(
        EchoCase{"SameMessageByTwoRoutes", {{1, kKick, 1000}, {2, kKick, 1000}}, {false, true}},
        EchoCase{"ByThreeRoutes",
                 {{1, kKick, 1000}, {2, kKick, 1001}, {3, kKick, 1003}},
                 {false, true, true}},
        EchoCase{"EchoStampedFirst", {{1, kKick, 1000}, {2, kKick, 996}}, {false, true}},
        EchoCase{"WindowEdge",
                 {{1, kKick, 1000}, {2, kKick, 1005}, {3, kKick, 1011}},
                 {false, true, false}},
        EchoCase{"SameInputTwiceIsTwoTaps", {{1, kKick, 1000}, {1, kKick, 1001}}, {false, false}},
        EchoCase{"TwoPadsTogether", {{1, kKick, 1000}, {2, kSnare, 1000}}, {false, false}},
        EchoCase{"NextBeatByTheOtherRoute",
                 {{1, kKick, 1000}, {2, kKick, 1000}, {2, kKick, 1500}, {1, kKick, 1500}},
                 {false, true, false, true}}),
    [](const testing::TestParamInfo<EchoCase>& info) { return info.param.name; });

} // namespace

} // namespace pulmetra
