// SPDX-License-Identifier: GPL-3.0-or-later
// The module the program loads for --jack-transport.
#include "jackout/JackTransport.h"
#include "jackout/OpenJackOutput.h"

extern "C" __attribute__((visibility("default"))) void
PulmetraOpenTempoOutput(const char* /*value*/, std::size_t /*size*/,
                        pulmetra::TempoOutputOpening* opening) {
    pulmetra::OpenJackOutput(
        "jack-transport", *opening,
        [](const pulmetra::TempoOutputSettings& settings, std::string decimal) {
            return std::make_shared<pulmetra::JackTransport>(settings, std::move(decimal));
        });
}
