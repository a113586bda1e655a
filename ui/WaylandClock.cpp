// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/WaylandClock.h"

#include "capture/MonotonicStampCheck.h"

#include <QGuiApplication>
#include <QWindow>
#include <array>
#include <cstring>
#include <optional>
#include <poll.h>
#include <presentation-time-client-protocol.h>
#include <qpa/qplatformnativeinterface.h>
#include <time.h>
#include <wayland-client.h>

namespace pulmetra {

namespace {

constexpr std::int64_t kGiveUpAfterMs = 1'000;
constexpr int kStepMs = 2;
// A frame that was never shown (the window not yet mapped, or covered) is
// discarded; the next one is asked about instead.
constexpr int kFrames = 4;
constexpr std::size_t kClockPairs = 3;

std::optional<std::int64_t> ClockMs(clockid_t clock) {
    timespec now{};
    if (clock_gettime(clock, &now) != 0) {
        return std::nullopt;
    }
    return std::int64_t{now.tv_sec} * 1'000 + now.tv_nsec / 1'000'000;
}

std::int64_t MonotonicMs() {
    return ClockMs(CLOCK_MONOTONIC).value_or(0);
}

} // namespace

// The protocol objects, all on the queue of our own, so that the toolkit
// never dispatches their events and we never dispatch the toolkit's.
struct TWaylandClock::Protocol {
    wl_display* display = nullptr;
    wl_event_queue* queue = nullptr;
    wl_display* displayOnQueue = nullptr;
    wl_registry* registry = nullptr;
    wp_presentation* presentation = nullptr;
    wl_callback* sync = nullptr;
    struct wp_presentation_feedback* feedback = nullptr;

    int syncsDone = 0;
    std::optional<clockid_t> clock;
    int framesAsked = 0;
    bool frameDiscarded = false;
    StampRoundTrip trip;
    std::optional<std::uint32_t> presented;

    explicit Protocol(wl_display* display) : display(display) {
        queue = wl_display_create_queue(display);
        displayOnQueue = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(displayOnQueue), queue);
        registry = wl_display_get_registry(displayOnQueue);
        wl_registry_add_listener(registry, &kRegistryListener, this);
        Sync();
    }

    ~Protocol() {
        if (feedback != nullptr) {
            wp_presentation_feedback_destroy(feedback);
        }
        if (sync != nullptr) {
            wl_callback_destroy(sync);
        }
        if (presentation != nullptr) {
            wp_presentation_destroy(presentation);
        }
        wl_registry_destroy(registry);
        wl_proxy_wrapper_destroy(displayOnQueue);
        wl_event_queue_destroy(queue);
    }

    Protocol(const Protocol&) = delete;
    Protocol& operator=(const Protocol&) = delete;

    void Sync() {
        sync = wl_display_sync(displayOnQueue);
        wl_callback_add_listener(sync, &kSyncListener, this);
    }

    // Reads what has come without waiting, alongside the toolkit's own
    // reader, and dispatches our queue; false once the connection failed.
    bool Pump() const {
        while (wl_display_prepare_read_queue(display, queue) != 0) {
            if (wl_display_dispatch_queue_pending(display, queue) < 0) {
                return false;
            }
        }
        wl_display_flush(display);
        pollfd descriptor{wl_display_get_fd(display), POLLIN, 0};
        if (poll(&descriptor, 1, 0) > 0) {
            if (wl_display_read_events(display) < 0) {
                return false;
            }
        } else {
            wl_display_cancel_read(display);
        }
        return wl_display_dispatch_queue_pending(display, queue) >= 0;
    }

    void AskAboutNextFrame(wl_surface* surface) {
        auto* surfaceOnQueue = static_cast<wl_surface*>(wl_proxy_create_wrapper(surface));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(surfaceOnQueue), queue);
        feedback = wp_presentation_feedback(presentation, surfaceOnQueue);
        wl_proxy_wrapper_destroy(surfaceOnQueue);
        wp_presentation_feedback_add_listener(feedback, &kFeedbackListener, this);
        frameDiscarded = false;
        ++framesAsked;
        trip.sentAt = ClockMs(*clock).value_or(0);
        wl_display_flush(display);
    }

    static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t /*version*/) {
        auto* self = static_cast<Protocol*>(data);
        if (self->presentation == nullptr &&
            std::strcmp(interface, wp_presentation_interface.name) == 0) {
            self->presentation = static_cast<wp_presentation*>(
                wl_registry_bind(registry, name, &wp_presentation_interface, 1));
            wp_presentation_add_listener(self->presentation, &kPresentationListener, self);
        }
    }
    static void GlobalRemove(void* /*data*/, wl_registry* /*registry*/, std::uint32_t /*name*/) {}

    static void SyncDone(void* data, wl_callback* callback, std::uint32_t /*serial*/) {
        auto* self = static_cast<Protocol*>(data);
        wl_callback_destroy(callback);
        self->sync = nullptr;
        // The first answer follows the globals, the second the clock's name.
        if (++self->syncsDone == 1 && self->presentation != nullptr) {
            self->Sync();
        }
    }

    static void ClockId(void* data, wp_presentation* /*presentation*/, std::uint32_t clock) {
        static_cast<Protocol*>(data)->clock = static_cast<clockid_t>(clock);
    }

    static void SyncOutput(void* /*data*/, struct wp_presentation_feedback* /*feedback*/,
                           wl_output* /*output*/) {}

    static void Presented(void* data, struct wp_presentation_feedback* feedback,
                          std::uint32_t secondsHigh, std::uint32_t secondsLow,
                          std::uint32_t nanoseconds, std::uint32_t /*refresh*/,
                          std::uint32_t /*sequenceHigh*/, std::uint32_t /*sequenceLow*/,
                          std::uint32_t /*flags*/) {
        auto* self = static_cast<Protocol*>(data);
        const auto seconds = (std::int64_t{secondsHigh} << 32) | secondsLow;
        self->presented = static_cast<std::uint32_t>(seconds * 1'000 + nanoseconds / 1'000'000);
        wp_presentation_feedback_destroy(feedback);
        self->feedback = nullptr;
    }

    static void Discarded(void* data, struct wp_presentation_feedback* feedback) {
        auto* self = static_cast<Protocol*>(data);
        wp_presentation_feedback_destroy(feedback);
        self->feedback = nullptr;
        self->frameDiscarded = true;
    }

    static constexpr wl_registry_listener kRegistryListener{&Global, &GlobalRemove};
    static constexpr wl_callback_listener kSyncListener{&SyncDone};
    static constexpr wp_presentation_listener kPresentationListener{&ClockId};
    static constexpr wp_presentation_feedback_listener kFeedbackListener{&SyncOutput, &Presented,
                                                                         &Discarded};
};

TWaylandClock::TWaylandClock(QWindow& window, Clock clock, std::function<void()> requestFrame,
                             Deliver deliver)
    : FWindow(window), FClock(std::move(clock)), FRequestFrame(std::move(requestFrame)),
      FDeliver(std::move(deliver)) {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* display =
        native == nullptr
            ? nullptr
            : static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
    if (display == nullptr) {
        Finish({});
        return;
    }
    FProtocol = std::make_unique<Protocol>(display);
    FDeadline = MonotonicMs() + kGiveUpAfterMs;
    connect(&FTimer, &QTimer::timeout, this, &TWaylandClock::Step);
    FTimer.start(kStepMs);
}

TWaylandClock::~TWaylandClock() = default;

bool TWaylandClock::Finished() const {
    return FFinished;
}

void TWaylandClock::Step() {
    Protocol& protocol = *FProtocol;
    if (!protocol.Pump() || MonotonicMs() > FDeadline) {
        Finish({});
        return;
    }
    if (protocol.syncsDone < 2) {
        if (protocol.syncsDone == 1 && protocol.presentation == nullptr) {
            Finish({}); // no presentation-time here
        }
        return;
    }
    if (!protocol.clock || !ClockMs(*protocol.clock)) {
        Finish({}); // a clock this machine cannot read
        return;
    }
    if (protocol.presented) {
        protocol.trip.stamp = *protocol.presented;
        protocol.trip.answeredAt = *ClockMs(*protocol.clock);
        if (!StampsWithMonotonicClock(std::span(&protocol.trip, 1))) {
            Finish({}); // stamped on a clock of another machine
            return;
        }
        // Both clocks count whole milliseconds. Read just after the
        // compositor's has ticked, the pair shows the smallest difference any
        // event can show; in this order, the pair is as an event and its
        // handling.
        std::vector<EventClockReading> readings;
        for (std::size_t i = 0; i < kClockPairs; ++i) {
            const std::int64_t before = *ClockMs(*protocol.clock);
            std::int64_t ticked = before;
            while (ticked == before) {
                ticked = *ClockMs(*protocol.clock);
            }
            readings.push_back({static_cast<std::uint32_t>(ticked), FClock()});
        }
        Finish(std::move(readings));
        return;
    }
    if (protocol.feedback != nullptr) {
        return; // waiting for the frame asked about
    }
    if (protocol.framesAsked == kFrames) {
        Finish({});
        return;
    }
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* surface = static_cast<wl_surface*>(native->nativeResourceForWindow("surface", &FWindow));
    if (surface == nullptr) {
        return; // not made yet
    }
    protocol.AskAboutNextFrame(surface);
    FRequestFrame();
}

void TWaylandClock::Finish(const std::vector<EventClockReading>& readings) {
    FTimer.stop();
    FProtocol.reset();
    FFinished = true;
    FDeliver(readings);
}

} // namespace pulmetra
