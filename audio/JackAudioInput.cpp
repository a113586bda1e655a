// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/JackAudioInput.h"

#include "jack/JackPortNames.h"
#include "jack/JackServerProbe.h"
#include "sources/PortNameMatch.h"

#include <algorithm>
#include <jack/jack.h>
#include <new>
#include <utility>

namespace pulmetra {

namespace {

// Enough for the samples' ring at the shortest period JACK runs (16 frames).
constexpr std::size_t kWaitingCycles = JackAudioInput::kWaitingSamples / 16;

// Carries sound from the JACK process callback to one reader thread, and keeps the input port
// connected. Process writes a cycle's samples to one ring and then its record to another;
// ReadCycle takes a record first and then as many samples as it names. On the session's side,
// Attach registers the port, PortsChanged connects what CapturePortsToConnect picks, and Detach
// clears the pointers that Process and PortsChanged test before they do anything. FInputs holds
// the connections and the state that the text for the user is made from.
bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::ranges::find(names, name) != names.end();
}

// A JACK ring keeps one byte free, so the samples' ring of 1,048,576 bytes takes 1,048,575. Cycles
// of 1024 frames are 4096 bytes each, so 255 of them fit unread and the next is dropped.
std::unique_ptr<jack_ringbuffer_t, void (*)(jack_ringbuffer_t*)> MakeRing(std::size_t bytes) {
    std::unique_ptr<jack_ringbuffer_t, void (*)(jack_ringbuffer_t*)> ring(
        jack_ringbuffer_create(bytes), &jack_ringbuffer_free);
    if (ring == nullptr) {
        throw std::bad_alloc();
    }
    // So that the process callback never waits for a page; where memory
    // cannot be locked it merely may.
    jack_ringbuffer_mlock(ring.get());
    return ring;
}

} // namespace

std::vector<std::string> CapturePortsToConnect(const std::string& name,
                                               const std::vector<std::string>& outputs,
                                               const std::vector<std::string>& physical,
                                               const std::vector<std::string>& seen) {
    std::vector<std::string> chosen;
    if (name.empty()) {
        // With two physical ports and nothing seen, the first is chosen. PortsChanged then records
        // both as seen, so the next call chooses none, even if the user has disconnected the
        // first.
        if (!physical.empty() && !Contains(seen, physical.front())) {
            chosen.push_back(physical.front());
        }
        return chosen;
    }
    for (const std::string& output : outputs) {
        if (PortNameContains(output, name) && !Contains(seen, output)) {
            chosen.push_back(output);
        }
    }
    return chosen;
}

std::string AudioInputText(JackSessionState state, const std::vector<std::string>& connected) {
    switch (state) {
    case JackSessionState::Waiting:
        return "Audio: waiting for " + TheJackServer();
    case JackSessionState::Lost:
        return "Audio: " + TheJackServer() + " has gone; waiting for it to come back";
    case JackSessionState::Joined:
        break;
    }
    std::string text = "Audio input: Pulmetra:" + std::string(JackAudioInput::kPortName);
    // Two ports a and b give "Audio input: Pulmetra:audio from a, b"; with none connected the line
    // ends after the port's name.
    for (std::size_t i = 0; i < connected.size(); ++i) {
        text += (i == 0 ? " from " : ", ") + connected[i];
    }
    return text;
}

JackAudioInput::JackAudioInput(std::string name)
    : FName(std::move(name)), FSamples(MakeRing(kWaitingSamples * sizeof(float))),
      FCycles(MakeRing(kWaitingCycles * sizeof(Cycle))), FInputs(&AudioInputText) {}

// Forgets the outputs seen before, so that on a new client the matching ports are connected again.
// When the port cannot be registered, the pointers are left as they were.
bool JackAudioInput::Attach(jack_client_t* client) {
    jack_port_t* port =
        jack_port_register(client, kPortName, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    if (port == nullptr) {
        return false;
    }
    FSampleRate = jack_get_sample_rate(client);
    FSeenOutputs.clear();
    FClient = client;
    FPort = port;
    return true;
}

void JackAudioInput::Process(std::uint32_t frames) {
    jack_client_t* const client = FClient.load(std::memory_order_relaxed);
    jack_port_t* const port = FPort.load(std::memory_order_relaxed);
    if (client == nullptr || port == nullptr || frames == 0) {
        return;
    }
    // The cycle's times as the cycle clock smooths them, for the reader.
    Cycle cycle{.frames = frames};
    float periodUsecs = 0;
    if (jack_get_cycle_times(client, &cycle.firstFrame, &cycle.startUsecs, &cycle.nextUsecs,
                             &periodUsecs) == 0) {
        cycle.periodUsecs = periodUsecs;
        cycle.calledUsecs = jack_get_time();
        cycle.sampleRate = FSampleRate.load(std::memory_order_relaxed);
        // Observe needs the times as JACK gave them, so it comes before the two lines that
        // overwrite them with smoothed ones.
        FCycleClock.Observe(cycle);
        cycle.startUsecs = FCycleClock.FrameUsecs(cycle.firstFrame);
        cycle.nextUsecs = FCycleClock.FrameUsecs(cycle.firstFrame + frames);
    } else {
        // Servers without cycle times still map a frame on their own.
        cycle.firstFrame = jack_last_frame_time(client);
        cycle.startUsecs = jack_frames_to_time(client, cycle.firstFrame);
        cycle.nextUsecs = jack_frames_to_time(client, cycle.firstFrame + frames);
    }
    // Room is checked in both rings before either is written: samples without their record would
    // be read as the next cycle's, and every later cycle would be shifted.
    const std::size_t bytes = std::size_t{frames} * sizeof(float);
    // A cycle goes whole or not at all; the reader sees the gap in frames.
    if (jack_ringbuffer_write_space(FSamples.get()) < bytes ||
        jack_ringbuffer_write_space(FCycles.get()) < sizeof cycle) {
        FDropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    const auto* samples = static_cast<const char*>(jack_port_get_buffer(port, frames));
    jack_ringbuffer_write(FSamples.get(), samples, bytes);
    // Written last, since a waiting record tells the reader that all its samples are there.
    jack_ringbuffer_write(FCycles.get(), reinterpret_cast<const char*>(&cycle), sizeof cycle);
}

bool JackAudioInput::ReadCycle(Cycle& cycle, std::vector<float>& samples) {
    if (jack_ringbuffer_read_space(FCycles.get()) < sizeof cycle) {
        return false;
    }
    // The samples went in before their cycle.
    jack_ringbuffer_read(FCycles.get(), reinterpret_cast<char*>(&cycle), sizeof cycle);
    // The samples go after what the vector already holds, so a caller that wants one cycle alone
    // clears it first, as AudioTapSource::Read does.
    const std::size_t start = samples.size();
    samples.resize(start + cycle.frames);
    jack_ringbuffer_read(FSamples.get(), reinterpret_cast<char*>(samples.data() + start),
                         std::size_t{cycle.frames} * sizeof(float));
    return true;
}

// The seen outputs are replaced on each call, not added to. A port that goes away is thus
// forgotten once a call finds it missing, and is connected again when it returns.
void JackAudioInput::PortsChanged(jack_client_t* client) {
    jack_port_t* const port = FPort;
    if (port == nullptr) {
        return;
    }
    const char* const ours = jack_port_name(port);
    std::vector<std::string> outputs =
        TakePortNames(jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput));
    // Not our own outputs: none is sound to tap from.
    const std::string ownPrefix = std::string(jack_get_client_name(client)) + ":";
    std::erase_if(
        outputs, [&ownPrefix](const std::string& output) { return output.starts_with(ownPrefix); });
    const std::vector<std::string> physical = TakePortNames(jack_get_ports(
        client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput | JackPortIsPhysical));
    for (const std::string& output :
         CapturePortsToConnect(FName, outputs, physical, FSeenOutputs)) {
        if (jack_port_connected_to(port, output.c_str()) == 0) {
            jack_connect(client, output.c_str(), ours);
        }
    }
    // With no name, only the first physical port counts as seen: one that
    // comes later is not connected on top of it.
    FSeenOutputs = FName.empty() ? physical : outputs;
    // The connections are read back from JACK, so the list includes those the user made and leaves
    // out any that failed above.
    FInputs.Publish(TakePortNames(jack_port_get_all_connections(client, port)), std::nullopt);
}

// The rings are not emptied, so the reader can still take the cycles written before this.
void JackAudioInput::Detach() {
    FPort = nullptr;
    FClient = nullptr;
    FInputs.Publish({}, std::nullopt);
}

void JackAudioInput::StateChanged(JackSessionState state) {
    // Publishes the current inputs again beside the new state, so that a change of state alone
    // does not lose them.
    FInputs.Publish(FInputs.Inputs(), state);
}

std::string JackAudioInput::InputsText() const {
    return FInputs.Text();
}

std::vector<std::string> JackAudioInput::Inputs() const {
    return FInputs.Inputs();
}

JackSessionState JackAudioInput::State() const {
    return FInputs.State();
}

void JackAudioInput::SetChangeHandler(std::function<void()> handler) {
    FInputs.SetChangeHandler(std::move(handler));
}

} // namespace pulmetra
