// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace pulmetra {

// An open file, pipe or terminal as the system names it: a file descriptor
// here, a HANDLE on Windows.
#ifdef _WIN32
using SystemFile = void*;
#else
using SystemFile = int;
#endif

// What one read or write did: the bytes it moved, or why it failed. The
// error's message() is the system's text for it.
struct IoResult {
    std::size_t bytes = 0;
    std::error_code error;
};

// Reads what the file has, up to the buffer's size, waiting for at least
// one byte; no bytes and no error is the end of the input. A read that a
// signal interrupts is tried again.
IoResult ReadSome(SystemFile file, std::span<char> buffer);

// Writes as much of the bytes as the file takes at once; tried again when
// a signal interrupts it.
IoResult WriteSome(SystemFile file, std::span<const char> bytes);

// A file opened for reading by its name, taken byte for byte; closed with
// the object.
class InputFile {
public:
    explicit InputFile(const std::string& path);
    ~InputFile();

    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Why the file could not be opened; empty once it is open.
    const std::error_code& OpenError() const { return FError; }
    SystemFile Get() const { return FFile; }

private:
    SystemFile FFile;
    std::error_code FError;
};

// Writes the bytes to the file of that name, all or nothing: into a new
// file beside it, which replaces it only once complete and on disk; on any
// failure the old file stays as it was and the new one is gone.
std::error_code ReplaceFile(const std::string& path, std::string_view bytes);

// Makes the folder where it is missing (not its parents) and checks that
// files can be made in it, by making and removing one.
std::error_code PrepareFolder(const std::string& path);

} // namespace pulmetra
