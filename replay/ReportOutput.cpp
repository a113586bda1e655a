// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/ReportOutput.h"

namespace pulmetra {

// Gathers text in one buffer and writes it out in as many partial writes as it takes. Flush
// empties the buffer even after an error, which is how later text is dropped.
ReportOutput::ReportOutput(SystemFile file) : FFile(file) {
    FBuffer.reserve(kFlushBytes + 1024);
}

bool ReportOutput::Flush() {
    std::string_view pending = FBuffer;
    while (!pending.empty() && !FError) {
        const IoResult written = WriteSome(FFile, pending);
        FError = written.error;
        pending.remove_prefix(written.bytes);
    }
    FBuffer.clear();
    return !FError;
}

} // namespace pulmetra
