// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/ReportSink.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace pulmetra {

// Buffered writes to a file descriptor. After the first failed write the
// rest is dropped and the failure kept for the caller to report.
class ReportOutput final : public ReportSink {
public:
    explicit ReportOutput(int fd);

    void Append(std::string_view text) override {
        FBuffer.append(text);
        if (FBuffer.size() >= kFlushBytes) {
            Flush();
        }
    }
    // Writes out what is held; false once a write has failed.
    bool Flush();

    bool Failed() const { return FError != 0; }
    int Error() const { return FError; } // errno of the failed write

private:
    static constexpr std::size_t kFlushBytes = std::size_t{64} * 1024;

    int FFd;
    int FError = 0;
    std::string FBuffer;
};

} // namespace pulmetra
