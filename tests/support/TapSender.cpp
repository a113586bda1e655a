// SPDX-License-Identifier: GPL-3.0-or-later
// Taps a key or the mouse button on the X display at a steady pace: each
// press at an absolute deadline (start + i × interval on the monotonic
// clock), so that neither the sender's own work nor a late wake-up shifts
// the taps after it.
//
//   tap-sender [--count N] [--interval-ms MS] [--hold-ms MS[,MS...]]
//              [--key CHARACTER [--modifiers MODS[,MODS...]] | --mouse]
//              [--after-window NAME] [--xdotool] [--times FILE]
//
// By default the presses go in through the XTEST extension; the server's
// time stamp of each press (seen as an XInput 2 raw event) tells how even
// the taps were as they reached the server, in the program's own measures.
// --mouse clicks the first button wherever the pointer is; the holds, given
// as a list, are taken in turn (40,140: 40 ms, 140 ms, 40 ms, ...), and so
// are the modifiers held down around each key press (none, alt, shift, ctrl,
// or some joined by "+": none,alt+shift taps the key alone, then with Alt
// and Shift). --after-window waits until a window of that name is shown
// and has the focus, and taps at once; the summary then tells how long
// after the window was first seen shown the first press came. With
// --xdotool it prints "keydown K" / "keyup K" lines at the deadlines
// instead, for a long-running `xdotool -` to carry out. The summary goes to
// standard error. --times writes each press's server time stamp on the
// CLOCK_MONOTONIC_RAW clock (Link's and jackd's) in microseconds, one a line,
// at the middle of its millisecond: Xvfb stamps with CLOCK_MONOTONIC, which
// is read beside the raw clock for it.

#include "capture/SampleReport.h"
#include "capture/Tick.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <time.h>
#include <utility>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

namespace pulmetra {

namespace {

struct Options {
    int count = 32;
    std::int64_t intervalMs = 500;
    // Held well under the server's auto-repeat delay (660 ms by default).
    std::vector<std::int64_t> holdsMs = {40};
    std::string key = "t";
    // Keysyms held around each press, taken in turn.
    std::vector<std::vector<std::uint32_t>> modifiers = {{}};
    std::string afterWindow;
    bool mouse = false;
    bool xdotool = false;
    std::string times;
};

// "40,140" as {40, 140}; empty where any item is not a positive number.
std::vector<std::int64_t> ParseHolds(std::string_view text) {
    std::vector<std::int64_t> holds;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string item(text.substr(0, comma));
        char* end = nullptr;
        const long long value = std::strtoll(item.c_str(), &end, 10);
        if (item.empty() || *end != '\0' || value < 1) {
            return {};
        }
        holds.push_back(value);
        if (comma == std::string_view::npos) {
            return holds;
        }
        text.remove_prefix(comma + 1);
    }
}

// "none,alt+shift" as {{}, {Alt_L, Shift_L}}; empty where a name is unknown.
std::vector<std::vector<std::uint32_t>> ParseModifiers(std::string_view text) {
    std::vector<std::vector<std::uint32_t>> sets(1);
    while (!text.empty()) {
        const std::size_t end = text.find_first_of(",+");
        const std::string_view name = text.substr(0, end);
        if (name == "alt") {
            sets.back().push_back(0xffe9);
        } else if (name == "shift") {
            sets.back().push_back(0xffe1);
        } else if (name == "ctrl") {
            sets.back().push_back(0xffe3);
        } else if (name != "none") {
            return {};
        }
        if (end == std::string_view::npos) {
            return sets;
        }
        if (text[end] == ',') {
            sets.emplace_back();
        }
        text.remove_prefix(end + 1);
    }
    return {};
}

std::optional<Options> ParseOptions(int argc, char* argv[]) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--xdotool") {
            options.xdotool = true;
            continue;
        }
        if (argument == "--mouse") {
            options.mouse = true;
            continue;
        }
        if (i + 1 >= argc) {
            return std::nullopt;
        }
        const char* value = argv[++i];
        if (argument == "--count") {
            options.count = std::atoi(value);
        } else if (argument == "--interval-ms") {
            options.intervalMs = std::atoll(value);
        } else if (argument == "--hold-ms") {
            options.holdsMs = ParseHolds(value);
        } else if (argument == "--key") {
            options.key = value;
        } else if (argument == "--modifiers") {
            options.modifiers = ParseModifiers(value);
        } else if (argument == "--after-window") {
            options.afterWindow = value;
        } else if (argument == "--times") {
            options.times = value;
        } else {
            return std::nullopt;
        }
    }
    const bool holdsFit =
        !options.holdsMs.empty() && std::ranges::all_of(options.holdsMs, [&](std::int64_t hold) {
            return hold < options.intervalMs;
        });
    const bool plainKey = options.modifiers.size() == 1 && options.modifiers[0].empty();
    if (options.count < 1 || !holdsFit || options.key.size() != 1 || options.modifiers.empty() ||
        (options.mouse && (options.xdotool || !plainKey)) ||
        (options.xdotool && (!plainKey || !options.afterWindow.empty()))) {
        return std::nullopt;
    }
    return options;
}

std::int64_t ClockNs(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// The server's 32-bit millisecond stamps on the raw monotonic clock, in us:
// the monotonic clock read beside the raw one (the tightest of a few), and
// each stamp unwrapped to the monotonic ms nearest now.
bool WriteRawTimes(const std::string& path, const TickList& stamps) {
    std::int64_t tightest = INT64_MAX;
    std::int64_t rawMinusMonoNs = 0;
    for (int i = 0; i < 5; ++i) {
        const std::int64_t before = ClockNs(CLOCK_MONOTONIC);
        const std::int64_t raw = ClockNs(CLOCK_MONOTONIC_RAW);
        const std::int64_t after = ClockNs(CLOCK_MONOTONIC);
        if (after - before < tightest) {
            tightest = after - before;
            rawMinusMonoNs = raw - (before + (after - before) / 2);
        }
    }
    const std::int64_t nowMs = ClockNs(CLOCK_MONOTONIC) / 1'000'000;
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        return false;
    }
    for (const TTick& stamp : stamps) {
        const auto wrapped = static_cast<std::uint32_t>(stamp.FTime);
        const std::int64_t back =
            static_cast<std::uint32_t>(static_cast<std::uint32_t>(nowMs) - wrapped);
        const std::int64_t monoMs = nowMs - back;
        const std::int64_t rawUs = monoMs * 1000 + 500 + rawMinusMonoNs / 1000;
        std::fprintf(file, "%lld\n", static_cast<long long>(rawUs));
    }
    return std::fclose(file) == 0;
}

std::int64_t NowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

void SleepUntilNs(std::int64_t deadline) {
    const timespec until{static_cast<time_t>(deadline / 1'000'000'000),
                         static_cast<long>(deadline % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

struct XcbDisconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using XcbConnection = std::unique_ptr<xcb_connection_t, XcbDisconnect>;

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

// The first keycode whose unshifted symbol is the given Latin-1 keysym.
std::optional<xcb_keycode_t> KeycodeOf(xcb_connection_t* connection, xcb_keysym_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const int first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    const XcbReply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
        connection,
        xcb_get_keyboard_mapping(connection, static_cast<xcb_keycode_t>(first),
                                 static_cast<std::uint8_t>(count)),
        nullptr));
    if (!mapping || mapping->keysyms_per_keycode == 0) {
        return std::nullopt;
    }
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
    for (int i = 0; i < count; ++i) {
        if (symbols[static_cast<std::size_t>(i) * mapping->keysyms_per_keycode] == keysym) {
            return static_cast<xcb_keycode_t>(first + i);
        }
    }
    return std::nullopt;
}

// Its WM_NAME; empty where it has none.
std::string WindowName(xcb_connection_t* connection, xcb_window_t window) {
    const XcbReply<xcb_get_property_reply_t> name(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 256),
        nullptr));
    if (!name) {
        return {};
    }
    return {static_cast<const char*>(xcb_get_property_value(name.get())),
            static_cast<std::size_t>(xcb_get_property_value_length(name.get()))};
}

// A viewable window of that name among the root's children and theirs (a
// window manager's frames hold the programs' windows).
std::optional<xcb_window_t> ShownWindow(xcb_connection_t* connection, xcb_window_t parent,
                                        std::string_view name, int depth) {
    const XcbReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, parent), nullptr));
    if (!tree) {
        return std::nullopt;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, children[i]), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
            continue;
        }
        if (WindowName(connection, children[i]) == name) {
            return children[i];
        }
        if (depth > 1) {
            if (const auto found = ShownWindow(connection, children[i], name, depth - 1)) {
                return found;
            }
        }
    }
    return std::nullopt;
}

// Waits until a window of that name is shown and has the input focus: the
// monotonic time (ns) at which it was first seen shown; none after 30 s.
std::optional<std::int64_t> WaitForWindow(xcb_connection_t* connection, xcb_window_t root,
                                          std::string_view name) {
    constexpr std::int64_t kPollNs = 2'000'000;
    const std::int64_t deadline = NowNs() + 30'000'000'000;
    std::optional<std::int64_t> shownAt;
    while (NowNs() < deadline) {
        if (const auto window = ShownWindow(connection, root, name, 2)) {
            shownAt = shownAt.value_or(NowNs());
            const XcbReply<xcb_get_input_focus_reply_t> focus(
                xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
            if (focus && focus->focus == *window) {
                return shownAt;
            }
        }
        SleepUntilNs(NowNs() + kPollNs);
    }
    return std::nullopt;
}

// Where the taps go: the X server, or xdotool's command lines.
class TapSink {
public:
    virtual ~TapSink() = default;
    // The server's time stamp of the press (ms), where the sink can tell.
    // Presses the modifiers (keycodes), then the key or button.
    virtual std::optional<std::int64_t> Press(const std::vector<xcb_keycode_t>& modifiers) = 0;
    virtual void Release(const std::vector<xcb_keycode_t>& modifiers) = 0;
};

// Sends the key or button through XTEST and watches the raw events of that
// kind on the root window: their time stamp is the one the server gives the
// event that goes to the window.
class XTestSink final : public TapSink {
public:
    // A key (XCB_KEY_PRESS, its keycode) or a button (XCB_BUTTON_PRESS, 1).
    XTestSink(xcb_connection_t* connection, xcb_window_t root, std::uint8_t pressType,
              std::uint8_t detail, std::uint8_t inputOpcode)
        : FConnection(connection), FPressType(pressType), FDetail(detail),
          FRawPress(pressType == XCB_KEY_PRESS ? XCB_INPUT_RAW_KEY_PRESS
                                               : XCB_INPUT_RAW_BUTTON_PRESS),
          FInputOpcode(inputOpcode) {
        struct {
            xcb_input_event_mask_t head;
            std::uint32_t bits;
        } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
               pressType == XCB_KEY_PRESS ? XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS
                                          : XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
        xcb_input_xi_select_events(connection, root, 1, &mask.head);
    }

    std::optional<std::int64_t> Press(const std::vector<xcb_keycode_t>& modifiers) override {
        // Raw events from before this press (a held key's repeats) are not
        // its own.
        while (const XcbReply<xcb_generic_event_t> stale{xcb_poll_for_event(FConnection)}) {
        }
        for (const xcb_keycode_t modifier : modifiers) {
            xcb_test_fake_input(FConnection, XCB_KEY_PRESS, modifier, XCB_CURRENT_TIME, XCB_NONE, 0,
                                0, 0);
        }
        xcb_test_fake_input(FConnection, FPressType, FDetail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(FConnection);
        while (const XcbReply<xcb_generic_event_t> event{xcb_wait_for_event(FConnection)}) {
            const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event.get());
            if ((event->response_type & 0x7f) != XCB_GE_GENERIC ||
                generic->extension != FInputOpcode || generic->event_type != FRawPress) {
                continue;
            }
            // Raw key and button events share their layout; the modifiers'
            // presses come first.
            const auto* raw = reinterpret_cast<const xcb_input_raw_key_press_event_t*>(event.get());
            if (raw->detail == FDetail) {
                return raw->time;
            }
        }
        return std::nullopt;
    }
    void Release(const std::vector<xcb_keycode_t>& modifiers) override {
        // The release type follows its press type in the core protocol.
        xcb_test_fake_input(FConnection, static_cast<std::uint8_t>(FPressType + 1), FDetail,
                            XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        // The modifiers go up in the reverse order, as fingers let go.
        for (std::size_t i = modifiers.size(); i > 0; --i) {
            xcb_test_fake_input(FConnection, XCB_KEY_RELEASE, modifiers[i - 1], XCB_CURRENT_TIME,
                                XCB_NONE, 0, 0, 0);
        }
        // A round trip: the server has the release before the sender moves
        // on or exits.
        std::free(
            xcb_get_input_focus_reply(FConnection, xcb_get_input_focus(FConnection), nullptr));
    }

private:
    xcb_connection_t* FConnection;
    std::uint8_t FPressType;
    std::uint8_t FDetail;
    std::uint16_t FRawPress;
    std::uint8_t FInputOpcode;
};

class XdotoolSink final : public TapSink {
public:
    explicit XdotoolSink(std::string key) : FKey(std::move(key)) {}
    std::optional<std::int64_t> Press(const std::vector<xcb_keycode_t>& /*modifiers*/) override {
        Say("keydown");
        return std::nullopt;
    }
    void Release(const std::vector<xcb_keycode_t>& /*modifiers*/) override { Say("keyup"); }

private:
    void Say(const char* command) {
        std::printf("%s %s\n", command, FKey.c_str());
        std::fflush(stdout);
    }
    std::string FKey;
};

} // namespace

int Main(int argc, char* argv[]) {
    const auto options = ParseOptions(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: tap-sender [--count N] [--interval-ms MS] "
                             "[--hold-ms MS[,MS...]] [--key CHARACTER [--modifiers MODS[,MODS...]] "
                             "| --mouse] [--after-window NAME] [--xdotool] [--times FILE]\n");
        return 2;
    }

    XcbConnection connection;
    std::unique_ptr<TapSink> sink;
    std::vector<std::vector<xcb_keycode_t>> modifierKeys;
    std::optional<std::int64_t> shownAt;
    if (options->xdotool) {
        sink = std::make_unique<XdotoolSink>(options->key);
    } else {
        connection.reset(xcb_connect(nullptr, nullptr));
        if (xcb_connection_has_error(connection.get()) != 0) {
            std::fprintf(stderr, "tap-sender: cannot open the display\n");
            return 1;
        }
        const XcbReply<xcb_test_get_version_reply_t> version(xcb_test_get_version_reply(
            connection.get(), xcb_test_get_version(connection.get(), 2, 2), nullptr));
        if (!version) {
            std::fprintf(stderr, "tap-sender: the display has no XTEST extension\n");
            return 1;
        }
        const auto keycode =
            options->mouse
                ? std::optional<xcb_keycode_t>(1)
                : KeycodeOf(connection.get(), static_cast<unsigned char>(options->key[0]));
        if (!keycode) {
            std::fprintf(stderr, "tap-sender: no key for '%s'\n", options->key.c_str());
            return 1;
        }
        const xcb_window_t root =
            xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data->root;
        const xcb_query_extension_reply_t* input =
            xcb_get_extension_data(connection.get(), &xcb_input_id);
        const XcbReply<xcb_input_xi_query_version_reply_t> inputVersion(
            xcb_input_xi_query_version_reply(
                connection.get(), xcb_input_xi_query_version(connection.get(), 2, 2), nullptr));
        if (input == nullptr || input->present == 0 || !inputVersion ||
            inputVersion->major_version < 2) {
            std::fprintf(stderr, "tap-sender: the display has no XInput 2 extension\n");
            return 1;
        }
        for (const auto& set : options->modifiers) {
            std::vector<xcb_keycode_t>& keys = modifierKeys.emplace_back();
            for (const std::uint32_t keysym : set) {
                const auto modifier = KeycodeOf(connection.get(), keysym);
                if (!modifier) {
                    std::fprintf(stderr, "tap-sender: no key for the modifier %#x\n", keysym);
                    return 1;
                }
                keys.push_back(*modifier);
            }
        }
        if (!options->afterWindow.empty()) {
            shownAt = WaitForWindow(connection.get(), root, options->afterWindow);
            if (!shownAt) {
                std::fprintf(stderr, "tap-sender: no window '%s' with the focus\n",
                             options->afterWindow.c_str());
                return 1;
            }
        }
        sink = std::make_unique<XTestSink>(connection.get(), root,
                                           options->mouse ? XCB_BUTTON_PRESS : XCB_KEY_PRESS,
                                           *keycode, input->major_opcode);
    }

    constexpr std::int64_t kNsPerMs = 1'000'000;
    // A little ahead, so that the first deadline is not already late.
    const std::int64_t start = NowNs() + (shownAt ? 1 : 50) * kNsPerMs;
    std::vector<double> lateMs;
    TickList serverTimes;
    for (int i = 0; i < options->count; ++i) {
        const std::int64_t deadline = start + i * options->intervalMs * kNsPerMs;
        SleepUntilNs(deadline);
        const std::vector<xcb_keycode_t> noModifiers;
        const std::vector<xcb_keycode_t>& modifiers =
            modifierKeys.empty() ? noModifiers
                                 : modifierKeys[static_cast<std::size_t>(i) % modifierKeys.size()];
        if (const auto serverTime = sink->Press(modifiers)) {
            serverTimes.emplace_back(*serverTime);
        }
        lateMs.push_back(static_cast<double>(NowNs() - deadline) / 1e6);
        const std::int64_t hold =
            options->holdsMs[static_cast<std::size_t>(i) % options->holdsMs.size()];
        SleepUntilNs(deadline + hold * kNsPerMs);
        sink->Release(modifiers);
    }

    std::sort(lateMs.begin(), lateMs.end());
    std::fprintf(stderr,
                 "tap-sender: %d presses %lld ms apart, each %s within %.3f ms of its deadline "
                 "(median %.3f ms)\n",
                 options->count, static_cast<long long>(options->intervalMs),
                 options->xdotool ? "written" : "seen back from the server", lateMs.back(),
                 lateMs[lateMs.size() / 2]);
    if (shownAt) {
        std::fprintf(stderr, "tap-sender: first press %.1f ms after the window was shown\n",
                     static_cast<double>(start - *shownAt) / 1e6);
    }
    // The same measures as the program's report, on the server's time stamps:
    // what the program would report if it took every press without delay.
    if (const auto measures = MeasureSample(serverTimes, &TTick::FTime)) {
        std::fprintf(stderr,
                     "tap-sender: as the server took them: length %lld ms, BPM %.2f, deviations: "
                     "square %d ms, linear %d ms, absolute %d ms\n",
                     static_cast<long long>(measures->lengthMs), measures->bpm,
                     measures->squareDeviationMs, measures->linearDeviationMs,
                     measures->absoluteDeviationMs);
    }
    if (!options->times.empty() && !WriteRawTimes(options->times, serverTimes)) {
        std::fprintf(stderr, "tap-sender: cannot write %s\n", options->times.c_str());
        return 1;
    }
    return 0;
}

} // namespace pulmetra

int main(int argc, char* argv[]) {
    return pulmetra::Main(argc, argv);
}
