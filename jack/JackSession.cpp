// SPDX-License-Identifier: GPL-3.0-or-later
#include "jack/JackSession.h"

#include "jack/JackMessages.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <jack/jack.h>
#include <mutex>
#include <utility>
#include <vector>

namespace pulmetra {

namespace {

// Our client's name in the server, and so the first half of our ports' names.
constexpr char kClientName[] = "Pulmetra";

} // namespace

struct JackSession::Shared {
    mutable std::mutex mutex;
    mutable std::condition_variable wake;
    // Every user added, in order; those before `attached` are on the client.
    std::vector<std::shared_ptr<JackSessionUser>> users;
    std::size_t attached = 0;
    bool stop = false;
    bool shutdown = false;
    bool portsChanged = false;
    bool finished = false;
    JackSessionState state = JackSessionState::Waiting;

    // What the process callback runs: filled before the client runs, or
    // appended to while it runs, and emptied only once it is closed.
    std::array<std::atomic<JackSessionUser*>, kMaxUsers> running{};
    std::atomic<std::size_t> runningCount = 0;
};

namespace {

using Shared = JackSession::Shared;

// On libjack's own threads. Servers tell of their end by one route or the
// other (PipeWire's libjack only by the plain one), so both are taken.
void OnShutdown(void* data) {
    auto& shared = *static_cast<Shared*>(data);
    {
        const std::scoped_lock lock(shared.mutex);
        shared.shutdown = true;
    }
    shared.wake.notify_all();
}

void OnInfoShutdown(jack_status_t /*code*/, const char* /*reason*/, void* data) {
    OnShutdown(data);
}

void OnPortRegistration(jack_port_id_t /*port*/, int /*registered*/, void* data) {
    auto& shared = *static_cast<Shared*>(data);
    {
        const std::scoped_lock lock(shared.mutex);
        shared.portsChanged = true;
    }
    shared.wake.notify_all();
}

// Connections made elsewhere (by hand, a patchbay) change what a user shows.
void OnPortConnect(jack_port_id_t /*a*/, jack_port_id_t /*b*/, int /*connected*/, void* data) {
    OnPortRegistration(0, 0, data);
}

int OnProcess(jack_nframes_t frames, void* data) {
    auto& shared = *static_cast<Shared*>(data);
    const std::size_t count = shared.runningCount.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < count; ++i) {
        shared.running[i].load(std::memory_order_relaxed)->Process(frames);
    }
    return 0;
}

// On the client and in the process callback's list; false where it refused.
bool AttachUser(jack_client_t* client, JackSessionUser& user, Shared& shared) {
    if (!user.Attach(client)) {
        user.Detach();
        return false;
    }
    const std::size_t count = shared.runningCount.load(std::memory_order_relaxed);
    shared.running[count].store(&user, std::memory_order_relaxed);
    shared.runningCount.store(count + 1, std::memory_order_release);
    return true;
}

// Once the client is closed.
void DetachRunning(Shared& shared) {
    const std::size_t count = shared.runningCount.load(std::memory_order_relaxed);
    shared.runningCount.store(0, std::memory_order_relaxed);
    for (std::size_t i = 0; i < count; ++i) {
        shared.running[i].load(std::memory_order_relaxed)->Detach();
    }
}

// A client with every user attached, running; null where none answered or
// a user refused (tried again with the next look).
jack_client_t* Join(Shared& shared) {
    jack_status_t status{};
    jack_client_t* client = jack_client_open(kClientName, JackNoStartServer, &status);
    if (client == nullptr) {
        return nullptr;
    }
    jack_on_shutdown(client, &OnShutdown, &shared);
    jack_on_info_shutdown(client, &OnInfoShutdown, &shared);
    jack_set_port_registration_callback(client, &OnPortRegistration, &shared);
    jack_set_port_connect_callback(client, &OnPortConnect, &shared);
    std::vector<std::shared_ptr<JackSessionUser>> users;
    {
        const std::scoped_lock lock(shared.mutex);
        users = shared.users;
    }
    const bool attached = std::ranges::all_of(
        users, [&](const auto& user) { return AttachUser(client, *user, shared); });
    if (!attached || jack_set_process_callback(client, &OnProcess, &shared) != 0 ||
        jack_activate(client) != 0) {
        jack_client_close(client);
        DetachRunning(shared);
        return nullptr;
    }
    for (const auto& user : users) {
        user->PortsChanged(client);
    }
    const std::scoped_lock lock(shared.mutex);
    shared.attached = users.size();
    return client;
}

void Leave(Shared& shared, jack_client_t* client) {
    jack_client_close(client);
    DetachRunning(shared);
    const std::scoped_lock lock(shared.mutex);
    shared.attached = 0;
}

// The users added since the client began to run, onto it as it runs: libjack
// takes new ports then. One that refuses stays off until the next server.
void JoinLateUsers(Shared& shared, std::unique_lock<std::mutex>& lock, jack_client_t* client) {
    const std::vector<std::shared_ptr<JackSessionUser>> users = shared.users;
    const std::size_t from = shared.attached;
    lock.unlock();
    for (std::size_t i = from; i < users.size(); ++i) {
        if (AttachUser(client, *users[i], shared)) {
            users[i]->PortsChanged(client);
            users[i]->StateChanged(JackSessionState::Joined);
        }
    }
    lock.lock();
    shared.attached = users.size();
    shared.wake.notify_all();
}

// The users first, so that whoever waits for the state finds the users in it.
void SetState(Shared& shared, std::unique_lock<std::mutex>& lock, JackSessionState state) {
    const std::vector<std::shared_ptr<JackSessionUser>> users = shared.users;
    lock.unlock();
    for (const auto& user : users) {
        user->StateChanged(state);
    }
    lock.lock();
    shared.state = state;
    shared.wake.notify_all();
}

} // namespace

JackSession::JackSession() : FShared(std::make_shared<Shared>()) {
    RouteJackMessages();
    FKeeper = std::thread(&JackSession::Keep, FShared);
}

JackSession::JackSession(std::shared_ptr<JackSessionUser> user) : JackSession() {
    AddUser(std::move(user));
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

std::shared_ptr<JackSession> JackSession::OfProcess() {
    static std::mutex mutex;
    static std::weak_ptr<JackSession> current;
    const std::scoped_lock lock(mutex);
    std::shared_ptr<JackSession> session = current.lock();
    if (!session) {
        session = std::make_shared<JackSession>();
        current = session;
    }
    return session;
}

bool JackSession::AddUser(std::shared_ptr<JackSessionUser> user) {
    {
        const std::scoped_lock lock(FShared->mutex);
        if (FShared->users.size() == kMaxUsers) {
            return false;
        }
        FShared->users.push_back(std::move(user));
    }
    FShared->wake.notify_all();
    return true;
}

JackSessionState JackSession::WaitForJoin(std::chrono::milliseconds limit) const {
    std::unique_lock lock(FShared->mutex);
    FShared->wake.wait_for(lock, limit, [this] {
        return FShared->state == JackSessionState::Lost ||
               (FShared->state == JackSessionState::Joined &&
                FShared->attached == FShared->users.size());
    });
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
            const bool anyUser = !s.users.empty();
            lock.unlock();
            if (anyUser) {
                client = Join(s);
            }
            lock.lock();
            if (client == nullptr) {
                // The first user is not kept waiting for the next look.
                s.wake.wait_for(lock, kRetryInterval,
                                [&s, anyUser] { return s.stop || (!anyUser && !s.users.empty()); });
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
        const bool woken = s.wake.wait_for(lock, kRetryInterval, [&s] {
            return s.stop || s.shutdown || s.portsChanged || s.attached < s.users.size();
        });
        if (s.stop) {
            break;
        }
        if (!woken) {
            const std::vector<std::shared_ptr<JackSessionUser>> users(
                s.users.begin(), s.users.begin() + static_cast<std::ptrdiff_t>(s.attached));
            lock.unlock();
            for (const auto& user : users) {
                user->Idle(client);
            }
            lock.lock();
            continue;
        }
        if (s.shutdown) {
            lock.unlock();
            Leave(s, client);
            client = nullptr;
            lock.lock();
            SetState(s, lock, JackSessionState::Lost);
        } else if (s.attached < s.users.size()) {
            JoinLateUsers(s, lock, client);
        } else if (s.portsChanged) {
            s.portsChanged = false;
            const std::vector<std::shared_ptr<JackSessionUser>> users = s.users;
            lock.unlock();
            for (const auto& user : users) {
                user->PortsChanged(client);
            }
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
