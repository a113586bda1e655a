// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/TimeStampParser.h"

#include <gtest/gtest.h>
#include <limits>

namespace pulmetra {

namespace {

// Both ends of the 64-bit range matter here: kMin itself is an acceptable stamp, while kMax is
// refused because some room above a stamp has to stay free.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Feeds the lines and returns the first fault as "line: message".
std::string FirstFault(std::initializer_list<std::string_view> lines,
                       std::vector<std::int64_t>* accepted = nullptr) {
    // A fresh parser for each call, so the line count, the first stamp and any sample mark of an
    // earlier call have no effect on this one.
    TimeStampParser parser;
    std::vector<std::int64_t> stamps;
    for (const std::string_view line : lines) {
        const ParsedLine parsed = parser.AddLine(line);
        if (parsed.fault) {
            // Returns before accepted is written, so after a fault the caller's vector still holds
            // what it held before.
            return std::to_string(parsed.fault->line) + ": " + parsed.fault->message;
        }
        // Blank lines and comments give neither a fault nor a stamp and simply leave no trace in
        // the result.
        if (parsed.timeStamp) {
            stamps.push_back(*parsed.timeStamp);
        }
    }
    // Replaces the caller's content instead of adding to it, which lets one vector serve several
    // calls in a test.
    if (accepted != nullptr) {
        *accepted = stamps;
    }
    return "";
}

TEST(TimeStampParser, AcceptsNumbersWithSpaceAndSkipsBlanksAndComments) {
    std::vector<std::int64_t> stamps;
    // The sign may be + or -, a trailing CR counts as space, and an equal stamp (15 after 15) is
    // not a step backwards. The last stamp is 5807 below kMax, still low enough to pass.
    EXPECT_EQ(FirstFault({"# recorded taps", "", "  -20", "\t+0 \r", "   ", "  # indented", "15",
                          "15", "9223372036854770000"},
                         &stamps),
              "");
    EXPECT_EQ(stamps, (std::vector<std::int64_t>{-20, 0, 15, 15, 9'223'372'036'854'770'000}));
}

TEST(TimeStampParser, SkipsAByteOrderMarkAtTheStartOnly) {
    std::vector<std::int64_t> stamps;
    // The literal is split after the mark because a hex escape takes in every hex digit that
    // follows: unsplit, the 0 would become part of \xbf.
    EXPECT_EQ(FirstFault({"\xef\xbb\xbf"
                          "0",
                          "600"},
                         &stamps),
              "");
    EXPECT_EQ(stamps, (std::vector<std::int64_t>{0, 600}));
    // The mark must be dropped before the line is classified, or the # would not come first and
    // the comment would be read as a bad stamp. No split is needed, as # is not a hex digit.
    EXPECT_EQ(FirstFault({"\xef\xbb\xbf# recorded", "5"}, &stamps), "");
    EXPECT_EQ(stamps, std::vector<std::int64_t>{5});
}

struct FaultCase {
    // Views of string literals, which live as long as the program. A view with an explicit length
    // can also hold a NUL byte, where the usual constructor would stop.
    std::vector<std::string_view> lines;
    const char* fault;
};

class TimeStampParserFault : public testing::TestWithParam<FaultCase> {};

TEST_P(TimeStampParserFault, NamesTheLineAndTheProblem) {
    TimeStampParser parser;
    std::string fault;
    for (const std::string_view line : GetParam().lines) {
        if (const auto found = parser.AddLine(line).fault) {
            fault = std::to_string(found->line) + ": " + found->message;
            break;
        }
    }
    EXPECT_EQ(fault, GetParam().fault);
}

// The expected texts also fix how input is quoted. A stray \xe9 is escaped while the valid pair
// \xc3\xa9 passes through, and a 41-character text is cut to its first 40 and "...". In the
// distance case the stamps lie about 18.2e18 apart, twice what 64 signed bits hold.
INSTANTIATE_TEST_SUITE_P(
    BadInput, TimeStampParserFault,
    testing::Values(
        FaultCase{{"10", "", "abc"}, "3: not a time stamp in ms: \"abc\""},
        FaultCase{{"12x"}, "1: not a time stamp in ms: \"12x\""},
        FaultCase{{"1 2"}, "1: not a time stamp in ms: \"1 2\""},
        FaultCase{{"1.5"}, "1: not a time stamp in ms: \"1.5\""},
        FaultCase{{"--1"}, "1: not a time stamp in ms: \"--1\""},
        FaultCase{{"+-1"}, "1: not a time stamp in ms: \"+-1\""},
        FaultCase{{"-"}, "1: not a time stamp in ms: \"-\""},
        FaultCase{{"0x10"}, "1: not a time stamp in ms: \"0x10\""},
        FaultCase{{"5 # late"}, "1: not a time stamp in ms: \"5 # late\""},
        // Control characters and long texts are not echoed as they are.
        FaultCase{{"7\x1b[2J"}, "1: not a time stamp in ms: \"7\\x1b[2J\""},
        FaultCase{{std::string_view("1\0", 2)}, "1: not a time stamp in ms: \"1\\x00\""},
        // A byte-order mark anywhere but at the start, shown for what it is.
        FaultCase{{"0", "\xef\xbb\xbf"
                        "600"},
                  "2: not a time stamp in ms: \"\\xef\\xbb\\xbf600\""},
        FaultCase{{"1\xe2\x80\xae"
                   "2"},
                  "1: not a time stamp in ms: \"1\\xe2\\x80\\xae2\""},
        FaultCase{{"\xe9t\xc3\xa9"}, "1: not a time stamp in ms: \"\\xe9t\xc3\xa9\""},
        FaultCase{{"1111111111222222222233333333334444444444x"},
                  "1: not a time stamp in ms: \"1111111111222222222233333333334444444444...\""},
        FaultCase{{"0", "600", "599"}, "3: time stamp goes backwards"},
        FaultCase{{"9223372036854775808"}, "1: time stamp out of range"},
        FaultCase{{"-9223372036854775809"}, "1: time stamp out of range"},
        // No room left for the polls that end the sample.
        FaultCase{{"9223372036854775807"}, "1: time stamp out of range"},
        // Too far from the first one for a 64-bit difference.
        FaultCase{{"-9223372036854775807", "#", "9000000000000000000"},
                  "3: time stamp out of range"},
        // Only the mark itself, alone on its line, is one.
        FaultCase{{"@samples"}, "1: not a time stamp in ms: \"@samples\""},
        FaultCase{{"@ sample"}, "1: not a time stamp in ms: \"@ sample\""},
        FaultCase{{"@sample 5"}, "1: not a time stamp in ms: \"@sample 5\""},
        FaultCase{{"@SAMPLE"}, "1: not a time stamp in ms: \"@SAMPLE\""},
        // Before the first mark the order still counts.
        FaultCase{{"600", "599", "@sample"}, "2: time stamp goes backwards"},
        // After it, only the room for the clock that ends the last sample.
        FaultCase{{"@sample", "9223372036854775807"}, "2: time stamp out of range"}));

TEST(TimeStampParser, MarksStartSamplesAndFreeTheOrderAfterThem) {
    TimeStampParser parser;
    EXPECT_FALSE(parser.AddLine("5").sampleMark);
    // Space around the mark is ignored as it is around a stamp, so a file with CRLF line ends
    // works.
    const ParsedLine mark = parser.AddLine("  @sample\r");
    EXPECT_TRUE(mark.sampleMark);
    EXPECT_FALSE(mark.timeStamp);
    EXPECT_FALSE(mark.fault);
    // The comment sign wins over a mark that follows it.
    EXPECT_FALSE(parser.AddLine("# @sample").sampleMark);
    // A clock set back between samples, or within one, and the whole range
    // apart in one sample.
    for (const std::int64_t stamp : {std::int64_t{4}, std::int64_t{-3}, kMin, kMax - 3'000}) {
        const ParsedLine parsed = parser.AddLine(std::to_string(stamp));
        EXPECT_EQ(parsed.timeStamp, stamp);
        EXPECT_FALSE(parsed.fault);
    }
}

TEST(TimeStampParser, AcceptsTheWholeRangeBelowTheTop) {
    std::vector<std::int64_t> stamps;
    EXPECT_EQ(FirstFault({std::to_string(kMin)}, &stamps), "");
    EXPECT_EQ(stamps, std::vector<std::int64_t>{kMin});
    // The stamps are 9223372036854772904 apart, 2903 below kMax, so the difference from the first
    // one just fits.
    EXPECT_EQ(FirstFault({"-4611686018427387904", "4611686018427385000"}, &stamps), "");
    // Together with the refused kMax, this brackets the room kept at the top: 2200 ms is enough.
    EXPECT_EQ(FirstFault({std::to_string(kMax - 2200)}, &stamps), "");
}

} // namespace

} // namespace pulmetra
