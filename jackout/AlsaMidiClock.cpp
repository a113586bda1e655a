// SPDX-License-Identifier: GPL-3.0-or-later
#include "jackout/AlsaMidiClock.h"

#include "capture/FixedDecimal.h"
#include "jackout/OutputDescription.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace pulmetra {

// Runs the ALSA clock on its own thread and carries plans and status between it and the callers.
// Send leaves a plan in FPending; Run takes it, hands it to FRules and steps the schedule. Send
// and a change of inputs both reach the listener through Notify. FMutex guards what the two sides
// share. FRules refers to the sequencer, so FSequencer must be built before it and outlive it.
AlsaMidiClock::AlsaMidiClock(std::unique_ptr<AlsaClockSequencer> sequencer, std::string typed,
                             const TempoOutputSettings& settings, std::string decimalSeparator)
    : FDecimalSeparator(std::move(decimalSeparator)), FSequencer(std::move(sequencer)),
      FRules(*FSequencer, std::move(typed), settings.meter) {}

AlsaMidiClock::~AlsaMidiClock() {
    Stop();
}

void AlsaMidiClock::Start(TempoOutputListener* listener) {
    {
        const std::scoped_lock lock(FMutex);
        FListener = listener;
    }
    if (!FThread.joinable()) {
        FThread = std::jthread([this](const std::stop_token& stop) { Run(stop); });
    }
}

void AlsaMidiClock::Send(const TempoMeasures& measures) {
    const PlanOrRefusal planned = PlanFor(measures, FDecimalSeparator);
    {
        const std::scoped_lock lock(FMutex);
        // A refused sample leaves the earlier plan and tempo in force. A newer plan replaces one
        // the thread has not taken yet.
        if (planned.plan) {
            FPending = planned.plan;
            FSentBpm = planned.plan->bpm;
        }
        FRefusal = planned.refusal;
    }
    FWake.notify_all();
    Notify();
}

void AlsaMidiClock::Stop() {
    {
        const std::scoped_lock lock(FMutex);
        // Notify calls the listener with FMutex held, so after this block no call is under way,
        // and none follows unless Start sets a listener again.
        FListener = nullptr;
    }
    if (FThread.joinable()) {
        FThread.request_stop();
        FThread.join();
    }
}

// FMutex is not recursive: a listener must not call StatusText, Send or Stop from within
// StatusChanged.
void AlsaMidiClock::Notify() {
    const std::scoped_lock lock(FMutex);
    if (FListener != nullptr) {
        FListener->StatusChanged();
    }
}

void AlsaMidiClock::Run(const std::stop_token& stop) {
    for (int step = 0; !stop.stop_requested(); ++step) {
        // 25 passes of up to 20 ms make about half a second, less when plans cut waits short. Pass
        // 0 looks too, so inputs are subscribed before the first step.
        if (step % kStepsBetweenLooks == 0) {
            FRules.LookAtPorts();
            const std::string connected = FRules.Connected();
            bool changed = false;
            {
                const std::scoped_lock lock(FMutex);
                changed = connected != FConnected;
                FConnected = connected;
            }
            if (changed) {
                Notify();
            }
        }
        std::optional<TempoPlan> plan;
        {
            std::unique_lock lock(FMutex);
            FWake.wait_for(lock, stop, kStepInterval, [this] { return FPending.has_value(); });
            // Taking the plan empties FPending; left there, it would end every wait at once.
            plan = std::exchange(FPending, std::nullopt);
        }
        if (plan) {
            FRules.Follow(*plan);
        }
        FRules.Step();
    }
    FRules.Quit();
    FRules.Step();
    if (FRules.Stopped()) {
        // Until the queue has passed Stop, or it would be dropped with the
        // client: at most the time scheduled ahead.
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::microseconds(AlsaClockRules::kAheadUs) + kStepInterval;
        // The deadline, 120 ms away, ends the wait even if the queue's clock stands still.
        while (std::chrono::steady_clock::now() < until &&
               static_cast<std::int64_t>(FSequencer->ReadQueueClock().otherUs) <
                   FRules.ScheduledUntilUs()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
}

std::size_t AlsaMidiClock::StatusText(char* text, std::size_t size) const {
    if (size == 0) {
        return 0;
    }
    std::string status;
    {
        const std::scoped_lock lock(FMutex);
        status = "MIDI clock (ALSA): " +
                 OutputDescription(FSentBpm ? FormatFixed(*FSentBpm, 2, FDecimalSeparator) + " BPM"
                                            : std::string(),
                                   FConnected, "Pulmetra:clock");
        if (!FRefusal.empty()) {
            status += "; not sent: " + FRefusal;
        }
    }
    // One byte is kept for the terminator: size 4 takes at most 3 bytes of text. Size 0 has
    // returned above, since size - 1 would wrap round.
    const std::size_t length = std::min(status.size(), size - 1);
    std::memcpy(text, status.data(), length);
    text[length] = '\0';
    return length;
}

} // namespace pulmetra
