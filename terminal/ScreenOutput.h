// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "terminal/StatusLine.h"

#include <cstddef>
#include <string_view>

namespace pulmetra {

// Where a TerminalScreen's bytes go: report lines to one stream, the status
// line and the notices to another, which may be the same one or none.
class ScreenOutput {
public:
    enum class Stream { Reports, Status };

    virtual ~ScreenOutput() = default;

    // Whether there is a status line, and notices, at all.
    virtual bool HasStatus() const = 0;
    // Whether report lines go where the status line stands, which then has
    // to make way for them.
    virtual bool ReportsBesideStatus() const = 0;
    virtual LineStyle Style() const = 0;
    // The status line's terminal width in columns; 0 where it is not known.
    virtual std::size_t StatusColumns() const = 0;

    // Called before each write that leaves a status line unfinished (open)
    // or finishes it, so that a signal ending the process meanwhile can end
    // the line.
    virtual void SetStatusLineOpen(bool open) = 0;
    virtual void Write(Stream stream, std::string_view bytes) = 0;
};

} // namespace pulmetra
