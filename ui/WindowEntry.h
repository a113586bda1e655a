// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace pulmetra {

class TapSourceSet;
class TempoOutputSet;

// What the program hands the window module, which it loads only when a
// window is to open, and what it gets back. Plain C++: the program includes
// this without any toolkit.
struct WindowRun {
    int* argc = nullptr;
    char** argv = nullptr;
    TapSourceSet* sources = nullptr;   // taps from these too; null for none
    TempoOutputSet* outputs = nullptr; // each sample's tempo to these; null for none
    // Adds the sources that can wait to `sources`, once the window shows.
    std::function<void(TapSourceSet&)> openLaterSources;
    // Out: the message loop's exit status, once the window has closed ...
    int status = 0;
    // ... or, where no window could be opened at all, why not, in a few words.
    std::optional<std::string> noDisplay;
};

// The function the window module exports, by this name, as extern "C".
using RunWindowFunction = void (*)(WindowRun* run);
inline constexpr char kRunWindowSymbol[] = "PulmetraRunWindow";
inline constexpr char kWindowModuleName[] = "pulmetra-window";

// The one line to print where no window can open and no terminal stands in
// (without "pulmetra: " and the newline).
inline std::string NoDisplayMessage(const std::string& problem) {
    return "cannot open the window: " + problem +
           "; to report on recorded taps without a window, use --replay FILE";
}

} // namespace pulmetra
