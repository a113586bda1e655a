// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/ReportOutput.h"

#include <cerrno>
#include <unistd.h>

namespace pulmetra {

ReportOutput::ReportOutput(int fd) : FFd(fd) {
    FBuffer.reserve(kFlushBytes + 1024);
}

bool ReportOutput::Flush() {
    std::string_view pending = FBuffer;
    while (!pending.empty() && FError == 0) {
        const ssize_t written = write(FFd, pending.data(), pending.size());
        if (written < 0) {
            if (errno != EINTR) {
                FError = errno;
            }
            continue;
        }
        pending.remove_prefix(static_cast<std::size_t>(written));
    }
    FBuffer.clear();
    return FError == 0;
}

} // namespace pulmetra
