// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace pulmetra {

// Before the application object exists: can the window be shown at all?
// Without a display Qt prints a few lines and aborts with a core dump; the
// program should rather say so in one line and exit with status 2.

struct DisplayCheckResult {
    // Empty when the window can be tried; else what is wrong, in a few words.
    std::optional<std::string> problem;
    // The platform to ask Qt for (QT_QPA_PLATFORM) when the display that
    // answers is not the one Qt would pick by itself; empty otherwise.
    std::string platform;
};

struct DisplayEnvironment {
    // The value of an environment variable, empty when unset.
    std::function<std::string(const char* name)> variable;
    // Connects to the X display of that name: empty when it answers, else why not.
    std::function<std::optional<std::string>(const std::string& display)> probeX;
    // Connects to the Wayland display of that name: empty when it answers, else why not.
    std::function<std::optional<std::string>(const std::string& display)> probeWayland;
    // Whether a Qt platform plugin of that name (xcb, wayland, ...) is installed.
    std::function<bool(const std::string& platform)> platformPluginInstalled;
};

// The decision, on any environment.
DisplayCheckResult CheckDisplay(const DisplayEnvironment& environment);

// The process's environment, with real probes that give up after the timeout.
DisplayEnvironment SystemDisplayEnvironment(std::chrono::milliseconds timeout);

} // namespace pulmetra
