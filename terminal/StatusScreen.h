// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "terminal/StatusLine.h"

#include <string_view>

namespace pulmetra {

// Where the terminal session shows things: one status line rewritten in
// place, with lines printed above it.
class StatusScreen {
public:
    virtual ~StatusScreen() = default;

    virtual void ShowStatus(const StatusLine& status) = 0;
    // A line of the report area, to standard output.
    virtual void PrintReportLine(std::string_view line) = 0;
    // A line for the user only, such as the key hint, beside the status line.
    virtual void PrintNotice(std::string_view line) = 0;
};

} // namespace pulmetra
