// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/MidiListener.h"

#include "midi/AlsaMessages.h"
#include "midi/MidiTapFilter.h"
#include "platform/LocalTimeMs.h"

#include <RtMidi.h>
#include <algorithm>
#include <atomic>
#include <span>
#include <utility>

namespace pulmetra {

namespace {

// Our client's name in the MIDI system, and so the first half of the full
// name of our own port ("Pulmetra:Pulmetra" in JACK).
constexpr char kClientName[] = "Pulmetra";

RtMidi::Api ApiOf(MidiSystem system) {
    return system == MidiSystem::Jack ? RtMidi::UNIX_JACK : RtMidi::LINUX_ALSA;
}

// RtMidi prints its warnings and errors, and throws the errors, unless it
// has somewhere else to put them: here a flag, when there is one, that an
// error has come. No warning changes what the program does.
void NoteError(RtMidiError::Type type, const std::string& /*text*/, void* failed) {
    if (failed != nullptr && type != RtMidiError::WARNING && type != RtMidiError::DEBUG_WARNING) {
        static_cast<std::atomic<bool>*>(failed)->store(true);
    }
}

// Throws RtMidiError where the system cannot be opened after all.
std::unique_ptr<RtMidiIn> OpenClient(MidiSystem system, std::atomic<bool>* failed = nullptr) {
    auto client = std::make_unique<RtMidiIn>(ApiOf(system), kClientName);
    client->setErrorCallback(&NoteError, failed);
    return client;
}

std::vector<std::string> PortNames(RtMidiIn& scanner) {
    std::vector<std::string> names;
    const unsigned int count = scanner.getPortCount();
    for (unsigned int i = 0; i < count; ++i) {
        std::string name = scanner.getPortName(i);
        // Empty: the port went away while the list was read.
        if (!name.empty()) {
            names.push_back(std::move(name));
        }
    }
    return names;
}

} // namespace

struct MidiListener::Input {
    int id = 0;
    std::string name;
    MidiListener* owner = nullptr;
    // Touched only by the client's MIDI thread.
    MidiTapFilter filter;
    std::atomic<bool> failed = false;
    std::unique_ptr<RtMidiIn> client;
};

MidiListener::MidiListener(MidiSelection selection, std::optional<MidiSystem> system)
    : FSelection(std::move(selection)),
      FSystem(FSelection.mode == MidiSelection::Mode::Off ? std::nullopt : system) {
    if (!FSystem) {
        return;
    }
    QuietAlsaMessages();
    try {
        // First, so that it gets the client name as it is.
        if (FSelection.mode == MidiSelection::Mode::All) {
            OpenOwnPort();
        }
        FScanner = OpenClient(*FSystem);
    } catch (const RtMidiError&) {
        FOwnPort.reset();
        return;
    }
    Rescan();
    PublishInputs();
    FWatcher = std::jthread([this](const std::stop_token& stop) { Watch(stop); });
}

MidiListener::~MidiListener() {
    if (FWatcher.joinable()) {
        FWatcher.request_stop();
        FWatcher.join();
    }
    // Closed before the handlers go: a message may be on its way meanwhile.
    FOwnPort.reset();
    FPorts.clear();
}

std::vector<std::string> MidiListener::Inputs() const {
    const std::scoped_lock lock(FInputsMutex);
    return FInputs;
}

void MidiListener::SetTapHandler(TapHandler handler) {
    const std::scoped_lock lock(FTapMutex);
    FTapHandler = std::move(handler);
}

void MidiListener::SetInputsHandler(InputsHandler handler) {
    const std::scoped_lock lock(FInputsMutex);
    FInputsHandler = std::move(handler);
}

void MidiListener::OnMessage(double /*deltaSeconds*/, std::vector<unsigned char>* message,
                             void* input) {
    // At once: the time of the press is when its message arrived. RtMidi's
    // own time is only the distance from the previous message, stamped no
    // earlier than this.
    const std::int64_t pressTime = LocalTimeMs();
    auto& in = *static_cast<Input*>(input);
    if (message == nullptr) {
        return;
    }
    const std::span<const std::uint8_t> bytes(*message);
    if (in.filter.Taps(bytes)) {
        in.owner->Deliver(in.id, bytes, pressTime);
    }
}

void MidiListener::Deliver(int input, std::span<const std::uint8_t> message,
                           std::int64_t pressTime) {
    const std::scoped_lock lock(FTapMutex);
    if (!FEchoes.IsEcho(input, message, pressTime) && FTapHandler) {
        FTapHandler(pressTime);
    }
}

std::unique_ptr<MidiListener::Input> MidiListener::OpenPort(const std::string& name) {
    auto input = std::make_unique<Input>();
    input->id = ++FLastInputId;
    input->name = name;
    input->owner = this;
    try {
        input->client = OpenClient(*FSystem, &input->failed);
        // The list may have changed since it was read: open the port by name.
        const std::vector<std::string> names = PortNames(*input->client);
        const auto found = std::find(names.begin(), names.end(), name);
        if (found == names.end()) {
            return nullptr;
        }
        input->client->setCallback(&OnMessage, input.get());
        // Not kOwnPortName: "Pulmetra:Pulmetra" is the port others send to.
        input->client->openPort(static_cast<unsigned int>(found - names.begin()), "in");
    } catch (const RtMidiError&) {
        return nullptr;
    }
    return input->client->isPortOpen() && !input->failed ? std::move(input) : nullptr;
}

void MidiListener::OpenOwnPort() {
    auto input = std::make_unique<Input>();
    input->id = ++FLastInputId;
    input->name = std::string(kOwnPortName);
    input->owner = this;
    input->client = OpenClient(*FSystem, &input->failed);
    input->client->setCallback(&OnMessage, input.get());
    input->client->openVirtualPort(std::string(kOwnPortName));
    if (!input->failed) {
        FOwnPort = std::move(input);
    }
}

bool MidiListener::Rescan() {
    std::vector<std::string> open;
    for (const auto& port : FPorts) {
        open.push_back(port->name);
    }
    const PortChanges changes = ComparePorts(PortNames(*FScanner), open, FSelection);
    bool changed = false;
    for (const std::string& name : changes.closed) {
        std::erase_if(FPorts, [&](const auto& port) { return port->name == name; });
        changed = true;
    }
    for (const std::string& name : changes.opened) {
        if (auto port = OpenPort(name)) {
            FPorts.push_back(std::move(port));
            changed = true;
        }
    }
    return changed;
}

void MidiListener::PublishInputs() {
    std::vector<std::string> inputs;
    for (const auto& port : FPorts) {
        inputs.push_back(port->name);
    }
    if (FOwnPort) {
        inputs.push_back(FOwnPort->name);
    }
    const std::scoped_lock lock(FInputsMutex);
    FInputs = std::move(inputs);
}

void MidiListener::Watch(const std::stop_token& stop) {
    std::unique_lock lock(FWatchMutex);
    while (!FWatchWake.wait_for(lock, stop, kRescanInterval, [] { return false; }) &&
           !stop.stop_requested()) {
        if (Rescan()) {
            PublishInputs();
            const std::scoped_lock inputsLock(FInputsMutex);
            if (FInputsHandler) {
                FInputsHandler(FInputs);
            }
        }
    }
}

} // namespace pulmetra
