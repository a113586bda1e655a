#pragma once

#include <string>
#include <vector>

namespace pulmetra {

struct ProgramOutcome {
    int status = -1; // as waitpid gives it
    std::string out;
    std::string err;
};

// Runs a program with standard input from /dev/null and its outputs into
// pipes; the environment as TestEnvironment makes it from the overrides.
ProgramOutcome RunWithoutTerminal(std::vector<std::string> arguments,
                                  const std::vector<std::string>& environment = {});

} // namespace pulmetra
