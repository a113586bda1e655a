// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/AlsaMidiInput.h"

#include "capture/ClockBridge.h"
#include "platform/LocalTimeMs.h"

#include <algorithm>
#include <array>
#include <utility>

namespace pulmetra {

namespace {

// The thread looks up at least this often, for the clocks and for stopping.
constexpr std::chrono::milliseconds kWait{250};
// Each resync takes this many readings of the queue clock back to back and hands them to the
// bridge as one batch.
constexpr std::size_t kReadings = 3;

} // namespace

std::string AlsaMidiInput::PortName(const MidiSelection& selection) {
    return selection.mode == MidiSelection::Mode::All ? std::string(kOwnPortName) : "in";
}

// FSelection is declared before FSequencer and so is set first, which is why the mode is read from
// the member and not from the moved-from parameter. With the mode Off the sequencer is not kept,
// and the object behaves as if there were none.
AlsaMidiInput::AlsaMidiInput(MidiSelection selection, std::unique_ptr<AlsaSequencer> sequencer)
    : FSelection(std::move(selection)),
      FSequencer(FSelection.mode == MidiSelection::Mode::Off ? nullptr : std::move(sequencer)) {
    if (!FSequencer) {
        return;
    }
    // Done before the thread starts, so that the first stamped event finds readings in the bridge
    // and Read has a last resync to count from.
    Resync();
    for (const AlsaPort& output : FSequencer->Outputs()) {
        ConnectIfSelected(output);
    }
    PublishInputs(false);
    FReader = std::jthread([this](const std::stop_token& stop) { Read(stop); });
}

// The stop is requested before the wake, so that the loop sees it as soon as Next returns. Without
// the wake the join could wait out the rest of kWait.
AlsaMidiInput::~AlsaMidiInput() {
    if (FReader.joinable()) {
        FReader.request_stop();
        FSequencer->Wake();
        FReader.join();
    }
}

std::vector<std::string> AlsaMidiInput::Inputs() const {
    const std::scoped_lock lock(FInputsMutex);
    return FInputs;
}

void AlsaMidiInput::SetTapHandler(TapHandler handler) {
    // Handle holds this mutex while it runs the handler, so this waits for a running call to end.
    // A handler that set a new one from within would block itself.
    const std::scoped_lock lock(FTapMutex);
    FTapHandler = std::move(handler);
}

void AlsaMidiInput::SetInputsHandler(InputsHandler handler) {
    const std::scoped_lock lock(FInputsMutex);
    FInputsHandler = std::move(handler);
}

bool AlsaMidiInput::ConnectIfSelected(const AlsaPort& output) {
    // Connect comes last because it alone changes anything. A port is recorded only once it is
    // subscribed, so a refused one is tried again if it is announced again.
    if (FConnected.contains(output.address) || !PortSelected(output.name, FSelection) ||
        !FSequencer->Connect(output.address)) {
        return false;
    }
    FConnected.emplace(output.address, output.name);
    return true;
}

void AlsaMidiInput::Resync() {
    std::array<ClockReading, kReadings> readings{};
    for (ClockReading& reading : readings) {
        reading = FSequencer->ReadQueueClock();
    }
    FQueueClock.Resync(readings);
    FLastResync = std::chrono::steady_clock::now();
}

std::int64_t AlsaMidiInput::PressTime(const AlsaEvent& event) const {
    if (event.queueUs && FQueueClock.Synced()) {
        return FQueueClock.LocalMs(static_cast<std::uint64_t>(*event.queueUs));
    }
    // Unstamped (sent to the port without a route through the queue): when
    // it is read.
    return LocalTimeMs();
}

void AlsaMidiInput::Handle(const AlsaEvent& event) {
    switch (event.kind) {
    case AlsaEvent::Kind::PortStarted:
        if (const std::optional<AlsaPort> output = FSequencer->Output(event.source)) {
            if (ConnectIfSelected(*output)) {
                PublishInputs(true);
            }
        }
        return;
    case AlsaEvent::Kind::PortEnded:
        // Filters are kept per address, also for senders we never subscribed to, so this does not
        // depend on FConnected. A later port that gets the same numbers starts with a fresh
        // filter.
        FFilters.erase(event.source);
        if (FConnected.erase(event.source) > 0) {
            PublishInputs(true);
        }
        return;
    case AlsaEvent::Kind::ClientEnded: {
        const std::size_t ended = std::erase_if(FConnected, [&](const auto& connected) {
            return connected.first.client == event.source.client;
        });
        std::erase_if(FFilters, [&](const auto& filter) {
            return filter.first.client == event.source.client;
        });
        if (ended > 0) {
            PublishInputs(true);
        }
        return;
    }
    case AlsaEvent::Kind::Midi:
        break;
    }
    if (event.message.empty() || !FFilters[event.source].Taps(event.message)) {
        return;
    }
    const std::int64_t pressTime = PressTime(event);
    // Client and port packed into one number: 20:1 gives 20 * 256 + 1 = 5121.
    const int input = event.source.client * 256 + event.source.port;
    const std::scoped_lock lock(FTapMutex);
    // IsEcho is asked first, so that a tap is remembered even while no handler is set.
    if (!FEchoes.IsEcho(input, event.message, pressTime) && FTapHandler) {
        FTapHandler(pressTime);
    }
}

void AlsaMidiInput::PublishInputs(bool tell) {
    std::vector<std::string> inputs;
    for (const auto& [address, name] : FConnected) {
        inputs.push_back(name);
    }
    if (FSelection.mode == MidiSelection::Mode::All) {
        inputs.emplace_back(kOwnPortName);
    }
    // The list is built before locking, since only this thread uses FConnected. The handler runs
    // under the lock, which is why it may not call Inputs().
    const std::scoped_lock lock(FInputsMutex);
    FInputs = std::move(inputs);
    if (tell && FInputsHandler) {
        FInputsHandler(FInputs);
    }
}

void AlsaMidiInput::Read(const std::stop_token& stop) {
    while (!stop.stop_requested()) {
        if (std::chrono::steady_clock::now() - FLastResync >= kResyncInterval) {
            Resync();
        }
        if (const std::optional<AlsaEvent> event = FSequencer->Next(kWait)) {
            Handle(*event);
        }
    }
}

} // namespace pulmetra
