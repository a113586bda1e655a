// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/XServerClock.h"

#include "capture/MonotonicStampCheck.h"

#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <poll.h>
#include <time.h>
#include <xcb/xcb.h>

namespace pulmetra {

namespace {

// Enough for the smallest of the round trips to be a prompt one.
constexpr std::size_t kRoundTrips = 5;
constexpr std::size_t kClockPairs = 3;
constexpr std::int64_t kAnswerTimeoutMs = 1'000;

std::int64_t MonotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000 + now.tv_nsec / 1'000'000;
}

struct XcbDisconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using XcbConnection = std::unique_ptr<xcb_connection_t, XcbDisconnect>;

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
using XcbEvent = std::unique_ptr<xcb_generic_event_t, FreeDeleter>;

// The next PropertyNotify for the window: its time stamp; none when the
// connection fails or the server has not answered by the deadline.
std::optional<std::uint32_t> WaitForPropertyNotify(xcb_connection_t* connection,
                                                   xcb_window_t window, std::int64_t deadline) {
    while (true) {
        while (const XcbEvent event{xcb_poll_for_event(connection)}) {
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                const auto* notify =
                    reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
                if (notify->window == window) {
                    return notify->time;
                }
            }
        }
        const std::int64_t left = deadline - MonotonicMs();
        if (xcb_connection_has_error(connection) != 0 || left <= 0) {
            return std::nullopt;
        }
        pollfd descriptor{xcb_get_file_descriptor(connection), POLLIN, 0};
        poll(&descriptor, 1, static_cast<int>(left));
    }
}

} // namespace

XServerClock ReadXServerClock(const Clock& clock) {
    XServerClock result;
    const XcbConnection connection(xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(connection.get()) != 0) {
        return result;
    }
    xcb_connection_t* const c = connection.get();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // Input-only and never mapped: nobody sees it, and its properties are
    // ours alone; it goes with the connection.
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t eventMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &eventMask);

    std::array<StampRoundTrip, kRoundTrips> trips{};
    for (StampRoundTrip& trip : trips) {
        trip.sentAt = MonotonicMs();
        xcb_change_property(c, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            0, nullptr);
        xcb_flush(c);
        const std::optional<std::uint32_t> stamp =
            WaitForPropertyNotify(c, window, trip.sentAt + kAnswerTimeoutMs);
        if (!stamp) {
            return result;
        }
        const std::int64_t seenAt = clock();
        trip.stamp = *stamp;
        trip.answeredAt = MonotonicMs();
        result.readings.push_back({*stamp, seenAt});
    }

    result.monotonic = StampsWithMonotonicClock(trips);
    if (result.monotonic) {
        // Both clocks count whole milliseconds. Read just after the monotonic
        // one has ticked, the pair shows the smallest difference any event
        // can show, so that no later event moves the offset by one within a
        // sample. In this order, the pair is as an event and its handling.
        for (std::size_t i = 0; i < kClockPairs; ++i) {
            const std::int64_t before = MonotonicMs();
            std::int64_t ticked = MonotonicMs();
            while (ticked == before) {
                ticked = MonotonicMs();
            }
            result.readings.push_back({static_cast<std::uint32_t>(ticked), clock()});
        }
    }
    return result;
}

} // namespace pulmetra
