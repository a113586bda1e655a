// SPDX-License-Identifier: GPL-3.0-or-later
// Taps the T key into the focused window of a wlroots compositor (Sway)
// through a virtual keyboard of its own, at a steady pace: each press at an
// absolute deadline on the monotonic clock, stamped with that clock's
// milliseconds, as a real keyboard's events are. The compositor passes the
// stamps on unchanged, so they are the truth the window's report is set
// against.
//
//   wayland-tap-sender [--count N] [--interval-ms MS] [--hold-ms MS] [--on-line]
//   wayland-tap-sender --copy [--tab]
//
// --on-line connects and sets up first, then waits for a line on standard
// input (the compositor's event that the window has the focus) and taps at
// once; the summary then tells how long after that line the first press
// came. The summary goes to standard error, in tap-sender's words. --copy
// types Ctrl+A and Ctrl+C instead (after Tab, with --tab), as a user copying
// the report area.

#include "capture/SampleReport.h"
#include "capture/Tick.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <virtual-keyboard-unstable-v1-client-protocol.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

namespace pulmetra {

namespace {

// evdev's key codes
constexpr std::uint32_t kKeyTab = 15;
constexpr std::uint32_t kKeyT = 20;
constexpr std::uint32_t kKeyLeftCtrl = 29;
constexpr std::uint32_t kKeyA = 30;
constexpr std::uint32_t kKeyC = 46;
constexpr std::int64_t kNsPerMs = 1'000'000;

struct Options {
    int count = 32;
    std::int64_t intervalMs = 500;
    std::int64_t holdMs = 40;
    bool onLine = false;
    bool copy = false;
    bool tab = false;
};

std::optional<Options> ParseOptions(int argc, char* argv[]) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const auto number = [&]() -> std::optional<long long> {
            if (i + 1 >= argc) {
                return std::nullopt;
            }
            char* end = nullptr;
            const long long value = std::strtoll(argv[++i], &end, 10);
            return *end == '\0' && value > 0 ? std::optional(value) : std::nullopt;
        };
        if (arg == "--on-line") {
            options.onLine = true;
        } else if (arg == "--copy") {
            options.copy = true;
        } else if (arg == "--tab") {
            options.tab = true;
        } else if (arg == "--count" || arg == "--interval-ms" || arg == "--hold-ms") {
            const auto value = number();
            if (!value) {
                return std::nullopt;
            }
            (arg == "--count"
                 ? options.count = static_cast<int>(*value)
                 : (arg == "--interval-ms" ? options.intervalMs : options.holdMs) = *value);
        } else {
            return std::nullopt;
        }
    }
    return options.holdMs < options.intervalMs ? std::optional(options) : std::nullopt;
}

std::int64_t NowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

void SleepUntilNs(std::int64_t deadline) {
    const timespec until{static_cast<time_t>(deadline / 1'000'000'000),
                         static_cast<long>(deadline % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) != 0) {
    }
}

struct Globals {
    wl_seat* seat = nullptr;
    zwp_virtual_keyboard_manager_v1* manager = nullptr;
};

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t /*version*/) {
    auto* globals = static_cast<Globals*>(data);
    if (globals->seat == nullptr && std::strcmp(interface, wl_seat_interface.name) == 0) {
        globals->seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
        globals->manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    }
}
void GlobalRemove(void* /*data*/, wl_registry* /*registry*/, std::uint32_t /*name*/) {}
constexpr wl_registry_listener kRegistryListener{&Global, &GlobalRemove};

// The default keymap (the us layout), in a file the compositor maps; the
// Control modifier's mask in it.
std::optional<std::uint32_t> SendKeymap(zwp_virtual_keyboard_v1* keyboard) {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap* keymap =
        context == nullptr
            ? nullptr
            : xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
    char* text =
        keymap == nullptr ? nullptr : xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    std::optional<std::uint32_t> control;
    if (text != nullptr) {
        const std::size_t size = std::strlen(text) + 1;
        const int fd = memfd_create("keymap", MFD_CLOEXEC);
        if (fd >= 0 && write(fd, text, size) == static_cast<ssize_t>(size)) {
            zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                           static_cast<std::uint32_t>(size));
            control = 1U << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_CTRL);
        }
        if (fd >= 0) {
            close(fd);
        }
    }
    std::free(text);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return control;
}

std::uint32_t NowMs() {
    return static_cast<std::uint32_t>(NowNs() / kNsPerMs);
}

void Key(zwp_virtual_keyboard_v1* keyboard, std::uint32_t key) {
    zwp_virtual_keyboard_v1_key(keyboard, NowMs(), key, WL_KEYBOARD_KEY_STATE_PRESSED);
    zwp_virtual_keyboard_v1_key(keyboard, NowMs(), key, WL_KEYBOARD_KEY_STATE_RELEASED);
}

// Ctrl+A and Ctrl+C, after a Tab to the report area where asked.
void CopyReportArea(zwp_virtual_keyboard_v1* keyboard, std::uint32_t control, bool tab) {
    if (tab) {
        Key(keyboard, kKeyTab);
    }
    zwp_virtual_keyboard_v1_key(keyboard, NowMs(), kKeyLeftCtrl, WL_KEYBOARD_KEY_STATE_PRESSED);
    zwp_virtual_keyboard_v1_modifiers(keyboard, control, 0, 0, 0);
    Key(keyboard, kKeyA);
    Key(keyboard, kKeyC);
    zwp_virtual_keyboard_v1_key(keyboard, NowMs(), kKeyLeftCtrl, WL_KEYBOARD_KEY_STATE_RELEASED);
    zwp_virtual_keyboard_v1_modifiers(keyboard, 0, 0, 0, 0);
}

} // namespace

int Main(int argc, char* argv[]) {
    const auto options = ParseOptions(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: wayland-tap-sender [--count N] [--interval-ms MS] "
                             "[--hold-ms MS] [--on-line]\n");
        return 2;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "wayland-tap-sender: no Wayland display\n");
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &globals);
    wl_display_roundtrip(display);
    if (globals.seat == nullptr || globals.manager == nullptr) {
        std::fprintf(stderr, "wayland-tap-sender: the compositor offers no virtual keyboard\n");
        return 1;
    }
    zwp_virtual_keyboard_v1* keyboard =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals.manager, globals.seat);
    const std::optional<std::uint32_t> control = SendKeymap(keyboard);
    if (!control || wl_display_roundtrip(display) < 0) {
        std::fprintf(stderr, "wayland-tap-sender: the keymap was not taken\n");
        return 1;
    }
    if (options->copy) {
        CopyReportArea(keyboard, *control, options->tab);
        zwp_virtual_keyboard_v1_destroy(keyboard);
        const int status = wl_display_roundtrip(display) < 0 ? 1 : 0;
        wl_display_disconnect(display);
        return status;
    }

    std::optional<std::int64_t> shownAt;
    if (options->onLine) {
        std::string line;
        if (!std::getline(std::cin, line)) {
            std::fprintf(stderr, "wayland-tap-sender: no line came\n");
            return 1;
        }
        shownAt = NowNs();
    }

    const std::int64_t start = NowNs() + (shownAt ? 1 : 50) * kNsPerMs;
    TickList sentTimes;
    for (int i = 0; i < options->count; ++i) {
        const std::int64_t deadline = start + i * options->intervalMs * kNsPerMs;
        SleepUntilNs(deadline);
        const std::int64_t stamp = NowNs() / kNsPerMs;
        zwp_virtual_keyboard_v1_key(keyboard, static_cast<std::uint32_t>(stamp), kKeyT,
                                    WL_KEYBOARD_KEY_STATE_PRESSED);
        wl_display_flush(display);
        sentTimes.emplace_back(stamp);
        SleepUntilNs(deadline + options->holdMs * kNsPerMs);
        zwp_virtual_keyboard_v1_key(keyboard, NowMs(), kKeyT, WL_KEYBOARD_KEY_STATE_RELEASED);
        // The compositor has both before the sender moves on or exits.
        if (wl_display_roundtrip(display) < 0) {
            std::fprintf(stderr, "wayland-tap-sender: the compositor went away\n");
            return 1;
        }
    }
    if (shownAt) {
        std::fprintf(stderr, "wayland-tap-sender: first press %.1f ms after the window was shown\n",
                     static_cast<double>(start - *shownAt) / 1e6);
    }
    if (const auto measures = MeasureSample(sentTimes, &TTick::FTime)) {
        std::fprintf(stderr,
                     "wayland-tap-sender: as the compositor got them: length %lld ms, BPM %.2f, "
                     "deviations: square %d ms, linear %d ms, absolute %d ms\n",
                     static_cast<long long>(measures->lengthMs), measures->bpm,
                     measures->squareDeviationMs, measures->linearDeviationMs,
                     measures->absoluteDeviationMs);
    }
    zwp_virtual_keyboard_v1_destroy(keyboard);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}

} // namespace pulmetra

int main(int argc, char* argv[]) {
    return pulmetra::Main(argc, argv);
}
