// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowsLimits.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace pulmetra {
namespace {

// Checks which message OptionNotYetOnWindows gives for a list of arguments, one test per row. A
// row pairs the arguments with the full expected text, or with nullopt where no option is to be
// named, and the table at the end also gives each test its name.
struct LimitCase {
    const char* name;
    std::vector<std::string> arguments;
    std::optional<std::string> message;
};

class WindowsLimitsTest : public testing::TestWithParam<LimitCase> {};

TEST_P(WindowsLimitsTest, NamesTheFirstSourceOptionOnly) {
    EXPECT_EQ(OptionNotYetOnWindows(GetParam().arguments), GetParam().message);
}

// The nullopt rows mark where a match ends: --midinight merely begins with --midi, -midi has one
// dash, and a --midi after -- no longer counts as an option.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowsLimitsTest,
    testing::Values(
        LimitCase{"midi_alone", {"--midi"}, "--midi is not available on Windows yet"},
        LimitCase{"midi_with_value", {"--midi=pad"}, "--midi is not available on Windows yet"},
        LimitCase{"audio_after_others",
                  {"--terminal", "--audio", "hw:0"},
                  "--audio is not available on Windows yet"},
        LimitCase{
            "first_of_two", {"--audio=x", "--midi"}, "--audio is not available on Windows yet"},
        LimitCase{"prefix_is_another_option", {"--midinight", "--audiox=1"}, std::nullopt},
        LimitCase{"single_dash", {"-midi"}, std::nullopt},
        LimitCase{"after_the_end_of_options", {"--replay", "-", "--", "--midi"}, std::nullopt},
        LimitCase{"none", {"--replay", "taps.txt"}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pulmetra
