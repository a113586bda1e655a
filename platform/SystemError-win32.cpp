// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SystemError-win32.h"

#include "platform/WideText-win32.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <windows.h>

namespace pulmetra {

namespace {

// The GNU C library's wording of the errors a file, a pipe or a console can
// give, keyed by the value Windows' C runtime has for them.
constexpr std::array<std::pair<int, const char*>, 12> kPosixTexts = {{
    {EPERM, "Operation not permitted"},
    {ENOENT, "No such file or directory"},
    {EIO, "Input/output error"},
    {EBADF, "Bad file descriptor"},
    {ENOMEM, "Cannot allocate memory"},
    {EACCES, "Permission denied"},
    {EISDIR, "Is a directory"},
    {EINVAL, "Invalid argument"},
    {EMFILE, "Too many open files"},
    {ENOSPC, "No space left on device"},
    {EPIPE, "Broken pipe"},
    {ENAMETOOLONG, "File name too long"},
}};

// A category of its own because std::generic_category would take its texts from the C runtime;
// here kPosixTexts is asked first.
class PosixWordedCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "generic"; }

    std::string message(int value) const override {
        for (const auto& [number, text] : kPosixTexts) {
            if (number == value) {
                return text;
            }
        }
        // A value without a row in the table, such as ENOTDIR, gets the C runtime's wording.
        return std::strerror(value);
    }

    // Categories compare by address, so these codes never equal a generic_category code directly.
    // Mapping to the generic condition keeps comparisons with std::errc working.
    std::error_condition default_error_condition(int value) const noexcept override {
        return {value, std::generic_category()};
    }
};

// Windows' text for an error it has no errno for, without the closing
// period and line end.
class WindowsCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "windows"; }

    std::string message(int value) const override {
        wchar_t* text = nullptr;
        // With ALLOCATE_BUFFER the call stores the address of a buffer it allocates in text, which
        // LocalFree must release. IGNORE_INSERTS leaves placeholders such as %1 as they are, since
        // no arguments are passed for them.
        const DWORD length = FormatMessageW(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                FORMAT_MESSAGE_IGNORE_INSERTS,
            nullptr, static_cast<DWORD>(value), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
            // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the API's way to hand
            // back its buffer
            reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        if (length == 0 || text == nullptr) {
            // Also reached when the system has no English text for the error. The cast back to
            // unsigned undoes the one to int: 2147500037 is stored as -2147467259 and printed as
            // 2147500037 again.
            std::string number = "Windows error ";
            number += std::to_string(static_cast<unsigned long>(value));
            return number;
        }
        std::string message = Utf8FromWide(std::wstring_view(text, length));
        LocalFree(text);
        // The emptiness test comes first because back() needs at least one character.
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                    message.back() == '.' || message.back() == ' ')) {
            message.pop_back();
        }
        return message;
    }
};

// An error_code keeps a pointer to its category, so each has a single object that lasts as long as
// the program.
const PosixWordedCategory kPosixWorded;
const WindowsCategory kWindows;

// Several Windows errors share one errno, so the original number is lost for those listed. 0 means
// there is no counterpart, and the caller then keeps the Windows code.
int ErrnoFor(unsigned long windowsError) {
    switch (windowsError) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    // An overlong name reported this way would read as a missing file, so FileIo-win32.cpp checks
    // HasOverlongName before converting the error.
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    // ReadSome takes ERROR_BROKEN_PIPE as the end of the input, so from there it does not get this
    // far; a failed write does.
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
        return EPIPE;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_INVALID_PARAMETER:
        return EINVAL;
    default:
        return 0;
    }
}

} // namespace

std::error_code SystemErrorFromWindows(unsigned long windowsError) {
    const int number = ErrnoFor(windowsError);
    if (number != 0) {
        return SystemErrorFromErrno(number);
    }
    // ERROR_SUCCESS also lands here and gives a code with value 0, which tests as no error.
    return {static_cast<int>(windowsError), kWindows};
}

std::error_code SystemErrorFromErrno(int errnoValue) {
    return {errnoValue, kPosixWorded};
}

} // namespace pulmetra
