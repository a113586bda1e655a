// SPDX-License-Identifier: GPL-3.0-or-later
#include "jack/JackSession.h"

#include "jack/JackMessages.h"

#include <condition_variable>
#include <jack/jack.h>
#include <mutex>
#include <utility>

namespace pulmetra {

namespace {

// Our client's name in the server, and so the first half of our ports' names.
constexpr char kClientName[] = "Pulmetra";

} // namespace

struct JackSession::Shared {
    std::shared_ptr<JackSessionUser> user;
    std::function<bool()> serverThere;

    mutable std::mutex mutex;
    mutable std::condition_variable wake;
    bool stop = false;
    bool shutdown = false;
    bool portsChanged = false;
    bool finished = false;
    JackSessionState state = JackSessionState::Waiting;
};

namespace {

using Shared = JackSession::Shared;

// On libjack's own threads.
void OnShutdown(jack_status_t /*code*/, const char* /*reason*/, void* data) {
    auto& shared = *static_cast<Shared*>(data);
    {
        const std::scoped_lock lock(shared.mutex);
        shared.shutdown = true;
    }
    shared.wake.notify_all();
}

void OnPortRegistration(jack_port_id_t /*port*/, int /*registered*/, void* data) {
    auto& shared = *static_cast<Shared*>(data);
    {
        const std::scoped_lock lock(shared.mutex);
        shared.portsChanged = true;
    }
    shared.wake.notify_all();
}

jack_client_t* Join(Shared& shared) {
    jack_status_t status{};
    jack_client_t* client = jack_client_open(kClientName, JackNoStartServer, &status);
    if (client == nullptr) {
        return nullptr;
    }
    jack_on_info_shutdown(client, &OnShutdown, &shared);
    jack_set_port_registration_callback(client, &OnPortRegistration, &shared);
    if (!shared.user->Attach(client) || jack_activate(client) != 0) {
        jack_client_close(client);
        shared.user->Detach();
        return nullptr;
    }
    shared.user->PortsChanged(client);
    return client;
}

void Leave(Shared& shared, jack_client_t* client) {
    jack_client_close(client);
    shared.user->Detach();
}

// The user first, so that whoever waits for the state finds the user in it.
void SetState(Shared& shared, std::unique_lock<std::mutex>& lock, JackSessionState state) {
    lock.unlock();
    shared.user->StateChanged(state);
    lock.lock();
    shared.state = state;
    shared.wake.notify_all();
}

} // namespace

JackSession::JackSession(std::shared_ptr<JackSessionUser> user, std::function<bool()> serverThere)
    : FShared(std::make_shared<Shared>()) {
    RouteJackMessages();
    FShared->user = std::move(user);
    FShared->serverThere = std::move(serverThere);
    FKeeper = std::thread(&JackSession::Keep, FShared);
}

JackSession::~JackSession() {
    std::unique_lock lock(FShared->mutex);
    FShared->stop = true;
    FShared->wake.notify_all();
    if (FShared->wake.wait_for(lock, kCloseLimit, [this] { return FShared->finished; })) {
        lock.unlock();
        FKeeper.join();
    } else {
        // Blocked in libjack on a server that does not answer: it keeps what it
        // uses alive and ends when the server answers, or with the process.
        FKeeper.detach();
    }
}

JackSessionState JackSession::WaitForJoin(std::chrono::milliseconds limit) const {
    std::unique_lock lock(FShared->mutex);
    FShared->wake.wait_for(lock, limit,
                           [this] { return FShared->state != JackSessionState::Waiting; });
    return FShared->state;
}

JackSessionState JackSession::State() const {
    const std::scoped_lock lock(FShared->mutex);
    return FShared->state;
}

void JackSession::Keep(const std::shared_ptr<Shared>& shared) {
    Shared& s = *shared;
    jack_client_t* client = nullptr;
    std::unique_lock lock(s.mutex);
    while (!s.stop) {
        if (client == nullptr) {
            lock.unlock();
            if (s.serverThere()) {
                client = Join(s);
            }
            lock.lock();
            if (client == nullptr) {
                s.wake.wait_for(lock, kRetryInterval, [&s] { return s.stop; });
                continue;
            }
            s.shutdown = false;
            s.portsChanged = false;
            if (s.stop) {
                break;
            }
            SetState(s, lock, JackSessionState::Joined);
            continue;
        }
        s.wake.wait(lock, [&s] { return s.stop || s.shutdown || s.portsChanged; });
        if (s.stop) {
            break;
        }
        if (s.shutdown) {
            lock.unlock();
            Leave(s, client);
            client = nullptr;
            lock.lock();
            SetState(s, lock, JackSessionState::Lost);
        } else if (s.portsChanged) {
            s.portsChanged = false;
            lock.unlock();
            s.user->PortsChanged(client);
            lock.lock();
        }
    }
    lock.unlock();
    if (client != nullptr) {
        Leave(s, client);
    }
    lock.lock();
    s.finished = true;
    lock.unlock();
    s.wake.notify_all();
}

} // namespace pulmetra
