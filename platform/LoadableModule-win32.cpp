// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LoadableModule.h"
#include "platform/SystemError-win32.h"
#include "platform/WideText-win32.h"

#include <string>
#include <windows.h>

namespace pulmetra {

namespace {

// The folder the running program is in, with its closing backslash.
std::wstring ProgramFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

} // namespace

LoadableModule::LoadableModule(std::string_view name) {
    const std::wstring folder = ProgramFolder();
    if (folder.empty()) {
        FError = "the program's own folder is unknown";
        return;
    }
    // Beside the program only: a Windows program keeps its modules there.
    const std::wstring path = folder + WideFromUtf8(name) + L".dll";
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        FError = std::string(name) + ".dll is not installed";
        return;
    }
    // Its own dependencies from its folder too, never from the current one.
    FHandle = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (FHandle == nullptr) {
        FError = SystemErrorFromWindows(GetLastError()).message();
    }
}

void* LoadableModule::Symbol(const char* name) const {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): how loaders hand out code
    return FHandle != nullptr
               ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(FHandle), name))
               : nullptr;
}

} // namespace pulmetra
