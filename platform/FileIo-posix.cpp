// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileIo.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace pulmetra {

namespace {

std::error_code LastError() {
    return {errno, std::generic_category()};
}

// A read or write, tried again when a signal interrupts it.
template <typename Call> IoResult Retried(const Call& call) {
    ssize_t count = 0;
    do {
        count = call();
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        return {0, LastError()};
    }
    return {static_cast<std::size_t>(count), {}};
}

} // namespace

IoResult ReadSome(SystemFile file, std::span<char> buffer) {
    return Retried([&] { return read(file, buffer.data(), buffer.size()); });
}

IoResult WriteSome(SystemFile file, std::span<const char> bytes) {
    return Retried([&] { return write(file, bytes.data(), bytes.size()); });
}

InputFile::InputFile(const std::string& path) : FFile(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (FFile < 0) {
        FError = LastError();
    }
}

InputFile::~InputFile() {
    if (FFile >= 0) {
        close(FFile);
    }
}

} // namespace pulmetra
