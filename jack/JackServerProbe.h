// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <string>

namespace pulmetra {

enum class JackServerAnswer {
    Answers, // reached: a client opened, or the server refused one
    Silent,  // no answer within the limit: a server stopped or frozen
    None,    // libjack found no server
};

// Whether a JACK server is there, as the system's libjack (jackd2's,
// PipeWire's) finds it: by opening a client of its own, on a thread of its
// own, for at most `limit`. A server that does not answer is left to answer
// in the background.
JackServerAnswer AskJackServer(std::chrono::milliseconds limit);

// Which server the system's libjack serves, for the user: "JACK" or "JACK
// (PipeWire)".
std::string JackServerName();

// "the JACK server", or "the JACK (PipeWire) server": for the lines that say
// it is awaited or gone.
const std::string& TheJackServer();

} // namespace pulmetra
