// SPDX-License-Identifier: GPL-3.0-or-later
// The CSV reader the format tests read back with: strict where the writer
// must be (CRLF line ends), and RFC 4180's quoting.

#include "tests/support/CsvReader.h"

#include <gtest/gtest.h>

namespace pulmetra {

namespace {

struct CsvCase {
    const char* name;
    std::string text;
    std::optional<CsvRows> rows;
};

class CsvReaderTest : public testing::TestWithParam<CsvCase> {};

TEST_P(CsvReaderTest, ReadsRfc4180Only) {
    EXPECT_EQ(ReadCsv(GetParam().text), GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CsvReaderTest,
    testing::Values(CsvCase{"nothing", "", CsvRows{}},
                    CsvCase{"empty_fields", "a,,b\r\n,\r\n", CsvRows{{"a", "", "b"}, {"", ""}}},
                    CsvCase{"quoted", "\"a,\"\"b\"\"\r\nc\",d\r\n", CsvRows{{"a,\"b\"\r\nc", "d"}}},
                    CsvCase{"lf_line_end", "a,b\n", std::nullopt},
                    CsvCase{"bare_cr", "a\rb\r\n", std::nullopt},
                    CsvCase{"no_line_end_at_the_end", "a,b\r\nc", std::nullopt},
                    CsvCase{"quote_inside_a_field", "a\"b\r\n", std::nullopt},
                    CsvCase{"text_after_a_quote", "\"a\"b\r\n", std::nullopt},
                    CsvCase{"unclosed_quote", "\"a\r\n", std::nullopt}),
    [](const testing::TestParamInfo<CsvCase>& info) { return info.param.name; });

} // namespace

} // namespace pulmetra
