// SPDX-License-Identifier: GPL-3.0-or-later
#include "jackout/JackClick.h"

#include "jackout/OutputDescription.h"

#include <jack/jack.h>
#include <span>

namespace pulmetra {

// Plays a click train into one audio port. AttachPorts registers the port and makes the sound for
// the server's rate; from then on the process callback turns each cycle's news into calls on the
// train and renders it into the port's buffer. The port pointer is shared through an atomic, and a
// null one makes both Cycle and PortsChanged do nothing.
JackClick::JackClick(std::string typed, TempoOutputSettings settings, std::string decimalSeparator)
    : JackOutput("Click", settings, std::move(decimalSeparator)),
      FConnections(std::move(typed), JACK_DEFAULT_AUDIO_TYPE,
                   PortConnections::Unnamed::FirstPhysical) {}

bool JackClick::AttachPorts(jack_client_t* client) {
    jack_port_t* const port =
        jack_port_register(client, kPortName, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    if (port == nullptr) {
        return false;
    }
    FSound = ClickSound::Made(jack_get_sample_rate(client));
    FConnections.Clear();
    FPort = port;
    return true;
}

void JackClick::DetachPorts() {
    FPort = nullptr;
    FConnections.Clear();
}

void JackClick::PortsChanged(jack_client_t* client) {
    jack_port_t* const port = FPort;
    if (port != nullptr && FConnections.Update(client, port)) {
        Changed();
    }
}

void JackClick::Cycle(std::uint32_t frames, const GridFollower& follower, const News& news) {
    jack_port_t* const port = FPort.load(std::memory_order_relaxed);
    if (port == nullptr) {
        return;
    }
    auto* const buffer = static_cast<float*>(jack_port_get_buffer(port, frames));
    // Done before Follow, so that a plan arriving in the same cycle is taken up after the old
    // train has been silenced.
    if (news.sampleStarted || news.quit) {
        FTrain.Silence();
    }
    if (news.plan) {
        // Grid() holds a value in both branches: news.plan is set only once the follower has a
        // grid, and Replaced() only when it has just placed one.
        FTrain.Follow(*follower.Grid(), static_cast<double>(follower.CycleFrame()),
                      Settings().meter.beats, Settings().clickBars);
    } else if (follower.Replaced()) {
        FTrain.Move(*follower.Grid());
    }
    FTrain.Render(follower.CycleFrame(), std::span<float>(buffer, frames), FSound);
}

std::string JackClick::Describe(const std::string& tempo) const {
    return OutputDescription(tempo, FConnections.Text(), "Pulmetra:click");
}

} // namespace pulmetra
