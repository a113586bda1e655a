// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <jack/types.h>
#include <memory>
#include <thread>

namespace pulmetra {

enum class JackSessionState {
    Waiting, // no server has answered yet
    Joined,  // the client runs
    Lost,    // the server went away; waiting for the next one
};

// What runs on the session's client: its ports and their share of each
// process cycle. Called on the session's thread, one call at a time, except
// Process.
class JackSessionUser {
public:
    virtual ~JackSessionUser() = default;

    // On a new client before it runs, or on the running client for a user
    // that came later: register ports. False gives this client up.
    virtual bool Attach(jack_client_t* client) = 0;
    // Each cycle, on JACK's real-time thread, between Attach and Detach: no
    // lock, allocation or system call.
    virtual void Process(std::uint32_t frames) = 0;
    // Once it runs, and whenever ports come or go: connect, look around.
    virtual void PortsChanged(jack_client_t* client) = 0;
    // The client is closed: none of its callbacks runs any more.
    virtual void Detach() = 0;
    // After each change of state.
    virtual void StateChanged(JackSessionState state) = 0;
    // Every kRetryInterval while it is on a running client: for what the
    // server does not announce (another program giving up a role).
    virtual void Idle(jack_client_t* /*client*/) {}
};

// Pulmetra's one client of a JACK server, kept by a thread of its own: libjack
// blocks for as long as a stopped server does not answer, in opening,
// connecting and closing alike, and none of that may hold up a front end or
// quitting. The thread joins whatever server the system's libjack serves
// (jackd2, PipeWire) when one answers, notices when it goes, and joins the
// next one that comes; it asks libjack again every kRetryInterval
// meanwhile. Its users (MIDI, sound) share the client, so that each of their
// ports is "Pulmetra:..." however many there are.
class JackSession {
public:
    static constexpr std::chrono::milliseconds kRetryInterval{250};
    // How long closing may take before the thread is left to finish on its
    // own, or with the process.
    static constexpr std::chrono::milliseconds kCloseLimit{300};

    // Users beyond this are refused: the process callback's list is fixed.
    static constexpr std::size_t kMaxUsers = 8;

    JackSession();
    explicit JackSession(std::shared_ptr<JackSessionUser> user);
    ~JackSession();

    JackSession(const JackSession&) = delete;
    JackSession& operator=(const JackSession&) = delete;

    // The process's session, made by the first to ask and shared by all who
    // ask while it lives.
    static std::shared_ptr<JackSession> OfProcess();

    // The user joins the client: at once where it runs, else with it. Stays
    // until the session ends. False where the session is full.
    bool AddUser(std::shared_ptr<JackSessionUser> user);

    // Waits up to limit for the first server to be joined, with every user
    // added so far attached.
    JackSessionState WaitForJoin(std::chrono::milliseconds limit) const;
    JackSessionState State() const;

    // The keeper's state, which libjack's callbacks see too.
    struct Shared;

private:
    static void Keep(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> FShared;
    std::thread FKeeper;
};

} // namespace pulmetra
