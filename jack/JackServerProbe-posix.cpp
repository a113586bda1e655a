// SPDX-License-Identifier: GPL-3.0-or-later
#include "jack/JackMessages.h"
#include "jack/JackServerProbe.h"

#include <condition_variable>
#include <dlfcn.h>
#include <jack/jack.h>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace pulmetra {

namespace {

// Apart from the session's name, so that a probe left waiting on a frozen
// server never takes "Pulmetra" from it when the server goes on.
constexpr char kProbeName[] = "pulmetra-probe";

struct Asking {
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<JackServerAnswer> answer;
};

} // namespace

JackServerAnswer AskJackServer(std::chrono::milliseconds limit) {
    RouteJackMessages();
    auto asking = std::make_shared<Asking>();
    std::thread([asking] {
        jack_status_t status{};
        jack_client_t* const client = jack_client_open(kProbeName, JackNoStartServer, &status);
        if (client != nullptr) {
            jack_client_close(client);
        }
        // A server that was reached but made no client (jackd2 refuses one
        // now and then, right after another client left) is there: the
        // session tries again.
        const bool unreached = client == nullptr && (status & JackServerFailed) != 0;
        {
            const std::scoped_lock lock(asking->mutex);
            asking->answer = unreached ? JackServerAnswer::None : JackServerAnswer::Answers;
        }
        asking->answered.notify_all();
    }).detach();
    std::unique_lock lock(asking->mutex);
    if (!asking->answered.wait_for(lock, limit, [&] { return asking->answer.has_value(); })) {
        return JackServerAnswer::Silent;
    }
    return *asking->answer;
}

std::string JackServerName() {
    // PipeWire's libjack lies in a folder of PipeWire's own.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&jack_client_open), &info) != 0 &&
        info.dli_fname != nullptr &&
        std::string(info.dli_fname).find("pipewire") != std::string::npos) {
        return "JACK (PipeWire)";
    }
    return "JACK";
}

const std::string& TheJackServer() {
    static const std::string server = "the " + JackServerName() + " server";
    return server;
}

} // namespace pulmetra
