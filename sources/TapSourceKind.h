// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sources/TapSource.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pulmetra {

// What opening a source gave: the source, or nothing with no error (the
// system has none of it, or it was turned off), or an error that ends the
// program with status 2 before any front end starts.
struct TapSourceOpening {
    std::unique_ptr<TapSource> source;
    std::string error; // one line, without "pulmetra: "
};

// A kind of tap source as the command line knows it: one option that
// configures it, and the loadable module that opens it, so that the program
// maps the source's libraries only when a front end runs.
struct TapSourceKind {
    std::string_view option;    // --option=VALUE
    std::string_view valueName; // shown as <valueName> in the help
    std::string_view help;
    // Whether a value given is acceptable; the message when not.
    std::optional<std::string> (*checkValue)(std::string_view value);
    std::string_view module; // file name without the platform's suffix
    // Whether this machine offers anything to listen on at all, looked at
    // cheaply; where not, and the option was not given, the module is not
    // even loaded. Null: always look.
    bool (*anythingToListenOn)() = nullptr;
    // The value may be left out (--option alone), which gives it empty; a
    // value then comes only after "=".
    bool valueOptional = false;
};

// The function each source module exports, by this name, as extern "C": it
// opens the source for the option's value (none when not given).
using OpenTapSourceFunction = void (*)(const std::optional<std::string>* value,
                                       TapSourceOpening* opening);
inline constexpr char kOpenTapSourceSymbol[] = "PulmetraOpenTapSource";

} // namespace pulmetra
