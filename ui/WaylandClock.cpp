// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/WaylandClock.h"

#include "capture/MonotonicStampCheck.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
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
constexpr std::size_t kClockPairs = 3;
// Far below any two machines' clocks' chance agreement, far above a refresh.
constexpr std::int64_t kFrameSlackMs = 100;
// Frames asked about before the clock is taken as another machine's.
constexpr int kFrames = 3;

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
    wl_callback* frame = nullptr;

    int syncsDone = 0;
    std::optional<clockid_t> clock;
    bool frameAsked = false;
    int framesFailed = 0;
    StampRoundTrip trip;
    std::optional<std::uint32_t> frameTime;

    explicit Protocol(wl_display* display) : display(display) {
        queue = wl_display_create_queue(display);
        displayOnQueue = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(displayOnQueue), queue);
        registry = wl_display_get_registry(displayOnQueue);
        wl_registry_add_listener(registry, &kRegistryListener, this);
        Sync();
    }

    ~Protocol() {
        if (frame != nullptr) {
            wl_callback_destroy(frame);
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

    // Reads what has come, waiting at most `waitMs`, alongside the toolkit's
    // own reader, and dispatches our queue; false once the connection failed.
    bool Pump(int waitMs = 0) const {
        while (wl_display_prepare_read_queue(display, queue) != 0) {
            if (wl_display_dispatch_queue_pending(display, queue) < 0) {
                return false;
            }
        }
        wl_display_flush(display);
        pollfd descriptor{wl_display_get_fd(display), POLLIN, 0};
        if (poll(&descriptor, 1, waitMs) > 0) {
            if (wl_display_read_events(display) < 0) {
                return false;
            }
        } else {
            wl_display_cancel_read(display);
        }
        return wl_display_dispatch_queue_pending(display, queue) >= 0;
    }

    // A frame callback rides on the window's next commit; its answer carries
    // the compositor's time of the frame.
    void AskAboutNextFrame(wl_surface* surface) {
        auto* surfaceOnQueue = static_cast<wl_surface*>(wl_proxy_create_wrapper(surface));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(surfaceOnQueue), queue);
        frame = wl_surface_frame(surfaceOnQueue);
        wl_proxy_wrapper_destroy(surfaceOnQueue);
        wl_callback_add_listener(frame, &kFrameListener, this);
        frameAsked = true;
        // A compositor stamps a frame with the time it was due, which may be
        // a refresh or two before the commit that it carries came in.
        trip.sentAt = ClockMs(*clock).value_or(0) - kFrameSlackMs;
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

    static void FrameDone(void* data, wl_callback* callback, std::uint32_t time) {
        auto* self = static_cast<Protocol*>(data);
        wl_callback_destroy(callback);
        self->frame = nullptr;
        self->frameTime = time;
    }

    static constexpr wl_registry_listener kRegistryListener{&Global, &GlobalRemove};
    static constexpr wl_callback_listener kSyncListener{&SyncDone};
    static constexpr wp_presentation_listener kPresentationListener{&ClockId};
    static constexpr wl_callback_listener kFrameListener{&FrameDone};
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
    // The clock's name comes in two round trips, before the window's first
    // frame is committed, so that the frame can be asked about.
    Protocol& protocol = *FProtocol;
    while (protocol.syncsDone < 2 && !(protocol.syncsDone == 1 && !protocol.presentation)) {
        const auto left = FDeadline - MonotonicMs();
        if (left <= 0 || !protocol.Pump(static_cast<int>(std::min<std::int64_t>(left, kStepMs)))) {
            Finish({});
            return;
        }
    }
    if (!protocol.clock || !ClockMs(*protocol.clock)) {
        Finish({}); // no presentation-time here, or a clock this machine cannot read
        return;
    }
    // An input event that comes before the timer has seen the frame's answer
    // is held until it has: it is the first tap this is for.
    QCoreApplication::instance()->installEventFilter(this);
    connect(&FTimer, &QTimer::timeout, this, &TWaylandClock::Step);
    FTimer.start(kStepMs);
}

TWaylandClock::~TWaylandClock() = default;

bool TWaylandClock::Finished() const {
    return FFinished;
}

void TWaylandClock::AskAboutFirstFrame() {
    if (!FFinished) {
        Step();
    }
}

bool TWaylandClock::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        if (!FFinished) {
            Step();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void TWaylandClock::Step() {
    Protocol& protocol = *FProtocol;
    if (!protocol.Pump() || MonotonicMs() > FDeadline) {
        Finish({});
        return;
    }
    if (protocol.frameTime) {
        protocol.trip.stamp = *protocol.frameTime;
        protocol.trip.answeredAt = *ClockMs(*protocol.clock);
        if (!StampsWithMonotonicClock(std::span(&protocol.trip, 1))) {
            // Stamped on a clock of another machine, or a frame stamped
            // before the request after all: the next frames decide.
            if (++protocol.framesFailed == kFrames) {
                Finish({});
                return;
            }
            protocol.frameTime.reset();
            protocol.frameAsked = false;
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
        Finish(readings);
        return;
    }
    if (protocol.frameAsked) {
        return; // waiting for the frame's answer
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
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
    FProtocol.reset();
    FFinished = true;
    FDeliver(readings);
}

} // namespace pulmetra
