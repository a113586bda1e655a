// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/StandardStreams.h"

#include <cerrno>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace pulmetra {

SystemFile StandardInput() {
    return STDIN_FILENO;
}

SystemFile StandardOutput() {
    return STDOUT_FILENO;
}

SystemFile StandardError() {
    return STDERR_FILENO;
}

bool IsTerminal(SystemFile file) {
    return isatty(file) == 1;
}

void GuardStandardDescriptors() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // The lower ones are open by now, so this one is the lowest free.
        const int placeholder = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (placeholder >= 0 && placeholder != fd) {
            dup2(placeholder, fd);
            close(placeholder);
        }
    }
}

} // namespace pulmetra
