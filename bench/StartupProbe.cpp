// SPDX-License-Identifier: GPL-3.0-or-later
// Times a program from launch to the mapping of its first top-level window
// and to the first drawing into it, and reads its peak resident memory.
//
//   startup-probe [--timeout-ms N] [--settle-ms N] -- PROGRAM [ARGUMENT...]
//
// Prints one line, "mapped_ms=<ms> painted_ms=<ms> cpu_ms=<ms>
// peak_rss_kib=<KiB>" (the CPU time is the program's whole run, settling
// included), and exits 0; exits 1 when the program exits, or shows or
// paints nothing, within the timeout. A window is only shown once it is
// painted: Qt maps a window before it paints it, and a program may set up
// its fonts on either side of the map.
//
// Run it on an X display without a window manager: top-level windows are
// then children of the root, and their MapNotify arrives on the root's
// SubstructureNotify the moment the server maps them, and the drawing into
// them shows as damage to the root. A manager would reparent them first and
// delay the map by its own work.

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/damage.h>
#include <xcb/xcb.h>

namespace {

using SteadyClock = std::chrono::steady_clock;

struct XcbDisconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using XcbConnection = std::unique_ptr<xcb_connection_t, XcbDisconnect>;

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

struct Options {
    std::chrono::milliseconds timeout{20'000};
    // Time left for the first paint after the map, so that the peak memory
    // includes what showing the window costs.
    std::chrono::milliseconds settle{500};
    std::vector<char*> command;
};

std::optional<Options> ParseOptions(int argc, char* argv[]) {
    Options options;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") {
            ++i;
            break;
        }
        if (i + 1 >= argc) {
            return std::nullopt;
        }
        const auto value = std::chrono::milliseconds(std::strtol(argv[++i], nullptr, 10));
        if (argument == "--timeout-ms") {
            options.timeout = value;
        } else if (argument == "--settle-ms") {
            options.settle = value;
        } else {
            return std::nullopt;
        }
    }
    for (; i < argc; ++i) {
        options.command.push_back(argv[i]);
    }
    if (options.command.empty()) {
        return std::nullopt;
    }
    options.command.push_back(nullptr);
    return options;
}

// The launched program; terminated and reaped on every way out.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<char*>& command) : FPid(fork()) {
        if (FPid == 0) {
            execvp(command[0], command.data());
            std::fprintf(stderr, "startup-probe: cannot run %s: %s\n", command[0],
                         std::strerror(errno));
            _exit(127);
        }
    }
    ~ChildProcess() {
        if (Running()) {
            Stop(std::chrono::milliseconds(2'000));
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return FPid; }
    bool Started() const { return FPid > 0; }
    bool Running() const { return FPid > 0 && !FUsage; }

    // True once the program has exited on its own.
    bool Exited() {
        if (Running()) {
            Reap(WNOHANG);
        }
        return !Running();
    }

    // Terminates the program (killing it if it does not go within grace) and
    // gives its resource usage.
    const rusage& Stop(std::chrono::milliseconds grace) {
        if (Running()) {
            kill(FPid, SIGTERM);
            const auto deadline = SteadyClock::now() + grace;
            while (Running() && SteadyClock::now() < deadline) {
                if (!Reap(WNOHANG)) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            }
            if (Running()) {
                kill(FPid, SIGKILL);
                Reap(0);
            }
        }
        return *FUsage;
    }

private:
    bool Reap(int flags) {
        int status = 0;
        rusage usage{};
        pid_t result;
        do {
            result = wait4(FPid, &status, flags, &usage);
        } while (result < 0 && errno == EINTR);
        if (result == FPid || (result < 0 && errno == ECHILD)) {
            FUsage = usage;
            return true;
        }
        return false;
    }

    pid_t FPid;
    std::optional<rusage> FUsage;
};

double Milliseconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_usec) / 1e3;
}

xcb_atom_t InternAtom(xcb_connection_t* connection, std::string_view name) {
    const XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()),
        nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The process id a client sets on its window, if any.
std::optional<std::uint32_t> WindowPid(xcb_connection_t* connection, xcb_window_t window,
                                       xcb_atom_t pidAtom) {
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1),
        nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) {
        return std::nullopt;
    }
    std::uint32_t pid = 0;
    std::memcpy(&pid, xcb_get_property_value(reply.get()), sizeof pid);
    return pid;
}

struct Shown {
    SteadyClock::time_point mapped;
    SteadyClock::time_point painted;
};

bool Intersect(const xcb_rectangle_t& a, const xcb_rectangle_t& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

// Waits for the first top-level window of the child to be mapped, then for
// the first drawing into it (damage on the root, which covers the windows
// on it), and gives the times they arrived.
std::optional<Shown> WaitForFirstPaint(xcb_connection_t* connection, xcb_window_t root,
                                       xcb_atom_t pidAtom, std::uint8_t damageNotify,
                                       ChildProcess& child, SteadyClock::time_point deadline) {
    const int fd = xcb_get_file_descriptor(connection);
    std::optional<SteadyClock::time_point> mapped;
    xcb_rectangle_t bounds{};
    while (SteadyClock::now() < deadline) {
        while (const XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(connection)}) {
            const auto now = SteadyClock::now();
            const std::uint8_t type = event->response_type & 0x7f;
            if (type == XCB_MAP_NOTIFY && !mapped) {
                const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
                if (map->event != root || map->override_redirect != 0) {
                    continue;
                }
                // Another client's window does not count; a window without
                // the property is taken as the child's (nothing else runs).
                const auto pid = WindowPid(connection, map->window, pidAtom);
                if (pid && *pid != static_cast<std::uint32_t>(child.Pid())) {
                    continue;
                }
                const XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(
                    connection, xcb_get_geometry(connection, map->window), nullptr));
                if (!geometry) {
                    continue;
                }
                mapped = now;
                bounds = {geometry->x, geometry->y, geometry->width, geometry->height};
            } else if (type == damageNotify && mapped) {
                const auto* damage =
                    reinterpret_cast<const xcb_damage_notify_event_t*>(event.get());
                if (Intersect(damage->area, bounds)) {
                    return Shown{*mapped, now};
                }
            }
        }
        if (xcb_connection_has_error(connection) != 0 || child.Exited()) {
            return std::nullopt;
        }
        // Wake up now and then to notice a child that exited.
        pollfd descriptor{fd, POLLIN, 0};
        poll(&descriptor, 1, 50);
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char* argv[]) {
    const auto options = ParseOptions(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: startup-probe [--timeout-ms N] [--settle-ms N] -- PROGRAM "
                             "[ARGUMENT...]\n");
        return 2;
    }

    const XcbConnection connection(xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(connection.get()) != 0) {
        std::fprintf(stderr, "startup-probe: cannot open the display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection.get(), root, XCB_CW_EVENT_MASK, &mask);
    // The atom's round trip also makes sure the event mask is in place before
    // the program starts.
    const xcb_atom_t pidAtom = InternAtom(connection.get(), "_NET_WM_PID");
    const xcb_query_extension_reply_t* damage =
        xcb_get_extension_data(connection.get(), &xcb_damage_id);
    const XcbReply<xcb_damage_query_version_reply_t> damageVersion(xcb_damage_query_version_reply(
        connection.get(), xcb_damage_query_version(connection.get(), 1, 1), nullptr));
    if (damage == nullptr || damage->present == 0 || !damageVersion) {
        std::fprintf(stderr, "startup-probe: the display has no DAMAGE extension\n");
        return 1;
    }
    xcb_damage_create(connection.get(), xcb_generate_id(connection.get()), root,
                      XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    // A round trip: the damage object is in place before the program starts.
    std::free(xcb_get_input_focus_reply(connection.get(), xcb_get_input_focus(connection.get()),
                                        nullptr));

    const auto launched = SteadyClock::now();
    ChildProcess child(options->command);
    if (!child.Started()) {
        std::fprintf(stderr, "startup-probe: cannot fork: %s\n", std::strerror(errno));
        return 1;
    }
    const auto shown =
        WaitForFirstPaint(connection.get(), root, pidAtom, damage->first_event + XCB_DAMAGE_NOTIFY,
                          child, launched + options->timeout);
    if (!shown) {
        std::fprintf(stderr, "startup-probe: %s showed and painted no window\n",
                     options->command[0]);
        return 1;
    }
    std::this_thread::sleep_for(options->settle);
    if (child.Exited()) {
        std::fprintf(stderr, "startup-probe: %s exited after showing its window\n",
                     options->command[0]);
        return 1;
    }
    const rusage& usage = child.Stop(std::chrono::milliseconds(5'000));

    const std::chrono::duration<double, std::milli> mapped = shown->mapped - launched;
    const std::chrono::duration<double, std::milli> painted = shown->painted - launched;
    std::printf("mapped_ms=%.3f painted_ms=%.3f cpu_ms=%.3f peak_rss_kib=%ld\n", mapped.count(),
                painted.count(), (Milliseconds(usage.ru_utime) + Milliseconds(usage.ru_stime)),
                usage.ru_maxrss);
    return 0;
}
