// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace pulmetra {

// Where the report writers put their bytes: a file descriptor's buffer for
// the replay, a string for the window's Save.
class ReportSink {
public:
    virtual ~ReportSink() = default;

    virtual void Append(std::string_view text) = 0;
};

// Everything written, kept in a string.
class StringSink final : public ReportSink {
public:
    void Append(std::string_view text) override { FText.append(text); }

    const std::string& Text() const { return FText; }
    // The text, leaving the sink empty.
    std::string TakeText() { return std::exchange(FText, {}); }

private:
    std::string FText;
};

} // namespace pulmetra
