// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <jack/types.h>
#include <mutex>
#include <string>
#include <vector>

namespace pulmetra {

// Which ports an output of ours connects to: those whose name contains
// what the user typed, or with nothing typed the physical ones (all of
// them, or the first). Each is connected once, when it first appears: one
// the user disconnected stays so until it goes and comes again. On the
// session's thread; the connections may be read from any.
class PortConnections {
public:
    enum class Unnamed { EveryPhysical, FirstPhysical };

    PortConnections(std::string typed, const char* type, Unnamed unnamed)
        : FTyped(std::move(typed)), FType(type), FUnnamed(unnamed) {}

    // The ports there are now, connected to where they are new; the
    // connections changed.
    bool Update(jack_client_t* client, jack_port_t* port);
    void Clear();
    // The ports connected, as "A, B"; empty for none.
    std::string Text() const;

private:
    const std::string FTyped;
    const char* const FType;
    const Unnamed FUnnamed;
    std::vector<std::string> FSeen;

    mutable std::mutex FMutex;
    std::vector<std::string> FConnected;
};

} // namespace pulmetra
