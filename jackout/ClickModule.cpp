// SPDX-License-Identifier: GPL-3.0-or-later
// The module the program loads for --click.
#include "jackout/JackClick.h"
#include "jackout/OpenJackOutput.h"

// Opens the click output by giving OpenJackOutput a factory for a JackClick. The factory moves out
// the local copy of the value, so it must run at most once, before this function returns.
extern "C" __attribute__((visibility("default"))) void
PulmetraOpenTempoOutput(const char* value, std::size_t size,
                        pulmetra::TempoOutputOpening* opening) {
    std::string typed(value, size);
    pulmetra::OpenJackOutput(
        "click", *opening,
        [&typed](const pulmetra::TempoOutputSettings& settings, std::string decimal) {
            return std::make_shared<pulmetra::JackClick>(std::move(typed), settings,
                                                         std::move(decimal));
        });
}
