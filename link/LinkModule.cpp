// SPDX-License-Identifier: GPL-3.0-or-later
// The module the program loads for --link, so that Link and asio are mapped
// only where they are asked for.
#include "link/LinkOutputKind.h"
#include "link/LinkTempoOutput.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <string_view>

namespace {

void SetError(pulmetra::TempoOutputOpening* opening, std::string_view message) {
    const std::size_t length = std::min(message.size(), sizeof opening->error - 1);
    std::memcpy(opening->error, message.data(), length);
    opening->error[length] = '\0';
}

} // namespace

extern "C" __attribute__((visibility("default"))) void
PulmetraOpenTempoOutput(const char* value, std::size_t size,
                        pulmetra::TempoOutputOpening* opening) {
    try {
        const std::optional<double> quantum = pulmetra::LinkQuantum(std::string_view(value, size));
        if (!quantum) {
            SetError(opening, "--link: not a number of beats");
            return;
        }
        opening->output = std::make_unique<pulmetra::LinkTempoOutput>(*quantum).release();
    } catch (const std::exception& error) {
        SetError(opening, std::string("--link: cannot join Link: ") + error.what());
    }
}
