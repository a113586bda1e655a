// SPDX-License-Identifier: GPL-3.0-or-later
#include "jack/JackMessages.h"

#include <jack/jack.h>
#include <mutex>

namespace pulmetra {

namespace {

std::mutex& MessageMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& LastMessage() {
    static std::string message;
    return message;
}

// libjack calls these from any of its threads, never from the process
// callback's.
void Keep(const char* message) {
    const std::scoped_lock lock(MessageMutex());
    LastMessage() = message != nullptr ? message : "";
}

} // namespace

void RouteJackMessages() {
    jack_set_error_function(&Keep);
    jack_set_info_function(&Keep);
}

std::string LastJackMessage() {
    const std::scoped_lock lock(MessageMutex());
    return LastMessage();
}

} // namespace pulmetra
