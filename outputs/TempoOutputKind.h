// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "outputs/Meter.h"
#include "outputs/TempoOutput.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pulmetra {

// What the command line tells every output beside its own option's value.
struct TempoOutputSettings {
    Meter meter;                // --meter
    std::int32_t clickBars = 8; // --click-bars
};

// What opening an output is given, and what it gave: the output, or an
// error that ends the program with status 2 before any front end starts.
// Plain data, since the module that fills it has a C++ runtime of its own.
struct TempoOutputOpening {
    TempoOutputSettings settings;
    TempoOutput* output = nullptr; // owned by the caller from now on
    char error[512] = {};          // one line, without "pulmetra: "
};

// A kind of tempo output as the command line knows it: one option, and the
// loadable module that opens it only when the option is given, so that a
// program without it maps none of its libraries.
struct TempoOutputKind {
    std::string_view option;    // --option[=VALUE]
    std::string_view valueName; // shown as <valueName> in the help
    std::string_view help;
    // Whether a value given is acceptable; the message when not.
    std::optional<std::string> (*checkValue)(std::string_view value);
    std::string_view module; // file name without the platform's suffix
    // The value may be left out (--option alone), which gives it empty.
    // Without a valueName, the option takes none.
    bool valueOptional = true;
    // Which of the settings it follows, so that they are refused without it.
    bool usesMeter = false;
    bool usesClickBars = false;
};

// The function each output module exports, by this name, as extern "C": it
// opens the output for the option's value (size bytes, not terminated).
using OpenTempoOutputFunction = void (*)(const char* value, std::size_t size,
                                         TempoOutputOpening* opening);
inline constexpr char kOpenTempoOutputSymbol[] = "PulmetraOpenTempoOutput";

} // namespace pulmetra
