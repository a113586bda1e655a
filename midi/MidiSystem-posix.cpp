// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/MidiSystem.h"

#include <cstdlib>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace pulmetra {

namespace {

// Where jackd2 listens for clients on Linux.
std::string JackSocketPath() {
    const char* server = std::getenv("JACK_DEFAULT_SERVER");
    // An empty variable counts as unset: user id 1000 then gives /dev/shm/jack_default_1000_0.
    const std::string name = server != nullptr && *server != '\0' ? server : "default";
    return "/dev/shm/jack_" + name + "_" + std::to_string(getuid()) + "_0";
}

// A socket left behind by a server that crashed refuses the connection.
bool SocketAccepts(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path as long as sun_path is refused too, since copy() writes no closing null and relies on
    // the zeroed byte left after the text.
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    path.copy(address.sun_path, path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const bool accepted =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return accepted;
}

bool JackServerRunning() {
    const std::string path = JackSocketPath();
    struct stat status {};
    // The order matters: status is filled only when stat() succeeds, and a connection is tried
    // only on a path that is a socket.
    return stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode) && SocketAccepts(path);
}

bool AlsaSequencerPresent() {
    // Both read and write access are needed, so a device this user may only read counts as absent.
    return access("/dev/snd/seq", R_OK | W_OK) == 0;
}

} // namespace

MidiSystemProbe SystemMidiProbe() {
    return {&JackServerRunning, &AlsaSequencerPresent};
}

} // namespace pulmetra
