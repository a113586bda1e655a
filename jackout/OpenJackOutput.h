// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "jackout/JackOutput.h"
#include "outputs/TempoOutputKind.h"

#include <functional>
#include <memory>
#include <string_view>

namespace pulmetra {

// What each JACK output module's entry does: the output made by `make`
// for the option's value, on the process's JACK session, into opening;
// any exception as its error, so that none crosses to the program.
void OpenJackOutput(std::string_view option, TempoOutputOpening& opening,
                    const std::function<std::shared_ptr<JackOutput>(const TempoOutputSettings&,
                                                                    std::string)>& make);

} // namespace pulmetra
