// SPDX-License-Identifier: GPL-3.0-or-later
#include "jackout/OpenJackOutput.h"

#include "jackout/JackTempoOutput.h"
#include "platform/EnvironmentLocale.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

namespace pulmetra {

namespace {

// Makes a JACK output through the caller's factory and reports a std::exception as text in the
// opening's fixed buffer, cut to fit with its terminator.
void SetError(TempoOutputOpening& opening, std::string_view message) {
    const std::size_t length = std::min(message.size(), sizeof opening.error - 1);
    std::memcpy(opening.error, message.data(), length);
    opening.error[length] = '\0';
}

} // namespace

void OpenJackOutput(std::string_view option, TempoOutputOpening& opening,
                    const std::function<std::shared_ptr<JackOutput>(const TempoOutputSettings&,
                                                                    std::string)>& make) {
    try {
        auto output = std::make_unique<JackTempoOutput>(
            make(opening.settings, EnvironmentDecimalSeparatorUtf8()));
        // The opening holds a raw pointer, so ownership passes to whoever reads it. This comes
        // last in the try block: a throw before it leaves opening.output untouched.
        opening.output = output.release();
    } catch (const std::exception& error) {
        SetError(opening, "--" + std::string(option) + ": " + error.what());
    }
}

} // namespace pulmetra
