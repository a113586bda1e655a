// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileIo.h"
#include "platform/SystemError-win32.h"
#include "platform/WideText-win32.h"

#include <cerrno>
#include <string>
#include <string_view>
#include <windows.h>
// Windows names a function of its own so, as a macro for ReplaceFileW.
#undef ReplaceFile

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

namespace {

// A new file of our own beside `path`, its name free at the time; the
// caller closes and deletes it.
struct NewFile {
    HANDLE file = INVALID_HANDLE_VALUE;
    std::wstring name;
    std::error_code error;
};

NewFile CreateBeside(const std::wstring& path) {
    NewFile created;
    for (unsigned int attempt = 0; attempt < 100; ++attempt) {
        created.name = path + L".tmp-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                       std::to_wstring(attempt);
        created.file = CreateFileW(created.name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created.file != INVALID_HANDLE_VALUE) {
            return created;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) {
            break;
        }
    }
    created.error = HasOverlongName(created.name) ? SystemErrorFromErrno(ENAMETOOLONG)
                                                  : SystemErrorFromWindows(GetLastError());
    return created;
}

} // namespace

std::error_code ReplaceFile(const std::string& path, std::string_view bytes) {
    const std::wstring name = WideFromUtf8(path);
    NewFile created = CreateBeside(name);
    if (created.error) {
        return created.error;
    }
    std::error_code error;
    while (!bytes.empty()) {
        const IoResult written = WriteSome(created.file, bytes);
        if (written.error) {
            error = written.error;
            break;
        }
        bytes.remove_prefix(written.bytes);
    }
    // A full disk may show only now, when the data goes to it.
    if (!error && FlushFileBuffers(created.file) == 0) {
        error = SystemErrorFromWindows(GetLastError());
    }
    if (CloseHandle(created.file) == 0 && !error) {
        error = SystemErrorFromWindows(GetLastError());
    }
    if (!error && MoveFileExW(created.name.c_str(), name.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        error = SystemErrorFromWindows(GetLastError());
    }
    if (error) {
        DeleteFileW(created.name.c_str());
    }
    return error;
}

std::error_code PrepareFolder(const std::string& path) {
    const std::wstring name = WideFromUtf8(path);
    if (CreateDirectoryW(name.c_str(), nullptr) == 0 && GetLastError() != ERROR_ALREADY_EXISTS) {
        return HasOverlongName(name) ? SystemErrorFromErrno(ENAMETOOLONG)
                                     : SystemErrorFromWindows(GetLastError());
    }
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return SystemErrorFromWindows(GetLastError());
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return SystemErrorFromErrno(ENOTDIR);
    }
    // Writable by the rules that apply to this process: try.
    NewFile probe = CreateBeside(name + L"\\.pulmetra");
    if (probe.error) {
        return probe.error;
    }
    CloseHandle(probe.file);
    DeleteFileW(probe.name.c_str());
    return {};
}

} // namespace pulmetra
