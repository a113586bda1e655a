// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace pulmetra {

// The test's environment with its own terminal's locale and colour settings
// replaced by those of a plain UTF-8 terminal, then the overrides: NAME=value
// sets a variable, a bare NAME removes it.
std::vector<std::string> TestEnvironment(const std::vector<std::string>& overrides);

// A program to run without a terminal.
// Every member has a default, so that a designated initializer names only
// what it needs.
struct ProgramRun {
    std::vector<std::string> arguments{};   // the program first: a path, or a name on PATH
    std::string input{};                    // its standard input, a pipe that ends after this
    std::vector<std::string> environment{}; // overrides, as TestEnvironment takes them
    // Standard output into this file (such as /dev/full) instead of a pipe.
    std::string outputFile{};
    // A program still running after this long is killed.
    std::chrono::seconds patience{30};
};

// How the run ended, and what it wrote.
struct ProgramOutcome {
    std::optional<int> exitStatus; // the status it exited with
    std::optional<int> signal;     // or the signal that ended it
    std::string out;               // empty when it went to the output file
    std::string err;
};

// Runs the program to its end, its outputs into pipes; throws when it cannot
// be started.
ProgramOutcome RunProgram(const ProgramRun& run);

} // namespace pulmetra
