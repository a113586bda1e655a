// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace pulmetra {

// A module of the program's own (the window, a tap source), loaded only when
// it is needed from beside the program or from its installed module folder
// (never from a path the environment names), so that the modes that do
// without it never map its libraries. Stays loaded until the process ends:
// its threads and static objects may outlive any owner.
class LoadableModule {
public:
    // Loads the module of that name (no folder, no suffix); check Loaded().
    explicit LoadableModule(std::string_view name);

    bool Loaded() const { return FHandle != nullptr; }
    // Why it did not load, in a few words.
    const std::string& Error() const { return FError; }

    // The address of an exported function; null where there is none.
    void* Symbol(const char* name) const;

    template <typename Function> Function FunctionNamed(const char* name) const {
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): how loaders hand out code
        return reinterpret_cast<Function>(Symbol(name));
    }

private:
    void* FHandle = nullptr;
    std::string FError;
};

} // namespace pulmetra
