// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileIo.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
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

// A new file beside path, of a name no other writer uses: the process and a
// count. Created as any new file is, so that umask sets its permissions.
struct NewFile {
    std::string path;
    int file = -1;
    std::error_code error;
};

NewFile CreateBeside(const std::string& path) {
    static std::atomic<unsigned> count{0};
    NewFile created;
    for (;;) {
        created.path =
            path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(count.fetch_add(1));
        created.file =
            open(created.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); // NOLINT
        if (created.file >= 0 || errno != EEXIST) {
            break;
        }
    }
    if (created.file < 0) {
        created.error = LastError();
    }
    return created;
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

std::error_code ReplaceFile(const std::string& path, std::string_view bytes) {
    NewFile created = CreateBeside(path);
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
    if (!error && fsync(created.file) != 0) {
        error = LastError();
    }
    if (close(created.file) != 0 && !error) {
        error = LastError();
    }
    if (!error && rename(created.path.c_str(), path.c_str()) != 0) {
        error = LastError();
    }
    if (error) {
        unlink(created.path.c_str());
    }
    return error;
}

std::error_code PrepareFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) { // NOLINT: umask applies
        return LastError();
    }
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return LastError();
    }
    if (!S_ISDIR(status.st_mode)) {
        return std::make_error_code(std::errc::not_a_directory);
    }
    // Writable by the rules that apply to this process (root, a read-only
    // file system, ACLs): try.
    NewFile probe = CreateBeside(path + "/.pulmetra");
    if (probe.error) {
        return probe.error;
    }
    close(probe.file);
    unlink(probe.path.c_str());
    return {};
}

} // namespace pulmetra
