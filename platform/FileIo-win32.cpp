// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileIo.h"
#include "platform/SystemError-win32.h"
#include "platform/WideText-win32.h"

#include <cerrno>
#include <string>
#include <string_view>
#include <windows.h>

namespace pulmetra {

namespace {

// A handle that is a folder: opened with backup semantics so that, as on
// POSIX, the open succeeds and the read says what is wrong.
bool IsFolder(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION information{};
    return GetFileInformationByHandle(file, &information) != 0 &&
           (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Whether a folder or file name in the path is longer than any file system
// holds (255 characters, as POSIX's NAME_MAX): that is the fault then, as
// on POSIX, whatever else Windows says about the path.
bool HasOverlongName(std::wstring_view path) {
    constexpr std::size_t kLongestName = 255;
    std::size_t length = 0;
    for (const wchar_t c : path) {
        length = c == L'\\' || c == L'/' ? 0 : length + 1;
        if (length > kLongestName) {
            return true;
        }
    }
    return false;
}

DWORD ChunkSize(std::size_t size) {
    constexpr std::size_t kLargest = 1U << 30U;
    return static_cast<DWORD>(size < kLargest ? size : kLargest);
}

} // namespace

IoResult ReadSome(SystemFile file, std::span<char> buffer) {
    DWORD count = 0;
    if (ReadFile(file, buffer.data(), ChunkSize(buffer.size()), &count, nullptr) != 0) {
        return {count, {}};
    }
    const DWORD error = GetLastError();
    // A pipe whose writer has closed it has ended, as a POSIX pipe does.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
        return {0, {}};
    }
    if (IsFolder(file)) {
        return {0, SystemErrorFromErrno(EISDIR)};
    }
    return {0, SystemErrorFromWindows(error)};
}

IoResult WriteSome(SystemFile file, std::span<const char> bytes) {
    DWORD count = 0;
    if (WriteFile(file, bytes.data(), ChunkSize(bytes.size()), &count, nullptr) == 0) {
        return {0, SystemErrorFromWindows(GetLastError())};
    }
    return {count, {}};
}

InputFile::InputFile(const std::string& path) {
    const std::wstring name = WideFromUtf8(path);
    FFile = CreateFileW(name.c_str(), GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (FFile == INVALID_HANDLE_VALUE) {
        FError = HasOverlongName(name) ? SystemErrorFromErrno(ENAMETOOLONG)
                                       : SystemErrorFromWindows(GetLastError());
    }
}

InputFile::~InputFile() {
    if (FFile != INVALID_HANDLE_VALUE) {
        CloseHandle(FFile);
    }
}

} // namespace pulmetra
