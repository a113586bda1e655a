// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/EchoedText.h"

#include <gtest/gtest.h>

namespace pulmetra {

namespace {

// Gives EchoedText a string of bytes and a limit, and compares the result with the exact text
// expected, one test per row. The rows cover text that passes unchanged, bytes that must come out
// as visible escapes, and cuts at the limit. A separate test leaves the limit out and checks the
// length under the default.
struct EchoCase {
    const char* name;
    std::string bytes;
    std::size_t limit;
    std::string echoed;
};

class EchoedTextTest : public testing::TestWithParam<EchoCase> {};

TEST_P(EchoedTextTest, KeepsTheMessageOnOneSafeLine) {
    EXPECT_EQ(EchoedText(GetParam().bytes, GetParam().limit), GetParam().echoed);
}

// A doubled backslash in an expected text is one visible character, so \\xe9 stands for four
// characters made from one byte. Some inputs are split into adjacent literals because a hex escape
// takes in all the hex digits after it: \x9b2J in one piece would read as \x9b2. In
// cut_before_an_escape nine letters and the two characters of \\n would make 11, over the limit of
// 10, so the escape is dropped whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, EchoedTextTest,
    testing::Values(
        EchoCase{"plain", "taps.txt", 200, "taps.txt"},
        EchoCase{"utf8_kept", "caf\xc3\xa9 \xe2\x99\xa9.txt", 200, "caf\xc3\xa9 \xe2\x99\xa9.txt"},
        EchoCase{"latin1_byte", "caf\xe9.txt", 200, "caf\\xe9.txt"},
        EchoCase{"newline_and_escape", "x\n\x1b[2J\x1b[31mFAKE", 200, "x\\n\\x1b[2J\\x1b[31mFAKE"},
        EchoCase{"tab_cr_del_nul",
                 std::string("a\tb\rc\x7f"
                             "d\0e",
                             9),
                 200, "a\\tb\\rc\\x7fd\\x00e"},
        EchoCase{"osc_title_bell",
                 "pos\x1b]0;TITLE\x07"
                 "arg",
                 200, "pos\\x1b]0;TITLE\\x07arg"},
        // U+009B, a one-character CSI to some terminals.
        EchoCase{"c1_control",
                 "a\xc2\x9b"
                 "2J",
                 200, "a\\xc2\\x9b2J"},
        // Invisible, or turning the rest of the line around: shown as bytes.
        EchoCase{"zero_width_space", "12\xe2\x80\x8b", 200, "12\\xe2\\x80\\x8b"},
        EchoCase{"right_to_left_override",
                 "1\xe2\x80\xae"
                 "2.txt",
                 200, "1\\xe2\\x80\\xae2.txt"},
        EchoCase{"byte_order_mark",
                 "\xef\xbb\xbf"
                 "0",
                 200, "\\xef\\xbb\\xbf0"},
        EchoCase{"isolate_and_tag", "\xe2\x81\xa6x\xf3\xa0\x80\x81", 200,
                 "\\xe2\\x81\\xa6x\\xf3\\xa0\\x80\\x81"},
        // Neighbours of those ranges are ordinary text.
        EchoCase{"visible_neighbours", "\xe2\x80\x90\xe2\x80\xaf\xef\xbb\xbe", 200,
                 "\xe2\x80\x90\xe2\x80\xaf\xef\xbb\xbe"},
        EchoCase{"overlong_slash", "\xc0\xaf", 200, "\\xc0\\xaf"},
        EchoCase{"surrogate", "\xed\xa0\x80", 200, "\\xed\\xa0\\x80"},
        EchoCase{"truncated_sequence", "ab\xe2\x99", 200, "ab\\xe2\\x99"},
        EchoCase{"cut_at_the_limit", std::string(300, 'a'), 10, "aaaaaaaaaa..."},
        EchoCase{"cut_before_an_escape", "abcdefghi\n", 10, "abcdefghi..."},
        EchoCase{"exactly_the_limit", "abcdefghij", 10, "abcdefghij"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EchoedText, AHundredKilobyteNameStaysShort) {
    // The 3 is for the dots, which come on top of the limit.
    EXPECT_EQ(EchoedText(std::string(100'000, 'n')).size(), kEchoLimit + 3);
}

} // namespace

} // namespace pulmetra
