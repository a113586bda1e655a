// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LoadableModule.h"

#include <array>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace pulmetra {

namespace {

// The folder the running program is in, from the kernel rather than argv[0].
std::string ProgramFolder() {
    std::array<char, 4096> path{};
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0) {
        return {};
    }
    const std::string program(path.data(), static_cast<std::size_t>(length));
    return program.substr(0, program.rfind('/') + 1);
}

} // namespace

LoadableModule::LoadableModule(std::string_view name) {
    const std::string folder = ProgramFolder();
    if (folder.empty()) {
        FError = "the program's own folder is unknown";
        return;
    }
    const std::string file = std::string(name) + ".so";
    // Beside the program in a build tree; the installed module folder otherwise.
    std::string installed = folder;
    installed.append(PULMETRA_INSTALLED_MODULE_DIR).append("/").append(file);
    for (const std::string& path : {folder + file, installed}) {
        if (access(path.c_str(), F_OK) != 0) {
            continue;
        }
        // Lazily, as the libraries of a program are bound: resolving all of
        // Qt's symbols at once would cost the window a tenth of its start-up.
        FHandle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (FHandle == nullptr) {
            const char* error = dlerror();
            FError = error != nullptr ? error : "cannot be loaded";
        }
        return;
    }
    FError = file + " is not installed";
}

void* LoadableModule::Symbol(const char* name) const {
    return FHandle != nullptr ? dlsym(FHandle, name) : nullptr;
}

} // namespace pulmetra
