// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/ReportSink.h"
#include "platform/FileIo.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>

namespace pulmetra {

// Buffered writes to a file. After the first failed write the
// rest is dropped and the failure kept for the caller to report.
class ReportOutput final : public ReportSink {
public:
    explicit ReportOutput(SystemFile file);

    void Append(std::string_view text) override {
        FBuffer.append(text);
        if (FBuffer.size() >= kFlushBytes) {
            Flush();
        }
    }
    // Writes out what is held; false once a write has failed.
    bool Flush();

    bool Failed() const { return static_cast<bool>(FError); }
    const std::error_code& Error() const { return FError; } // why the write failed

private:
    static constexpr std::size_t kFlushBytes = std::size_t{64} * 1024;

    SystemFile FFile;
    std::error_code FError;
    std::string FBuffer;
};

} // namespace pulmetra
