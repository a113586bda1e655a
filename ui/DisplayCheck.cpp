#include "ui/DisplayCheck.h"

#include <QDir>
#include <QLibraryInfo>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <xcb/xcb.h>

namespace pulmetra {

namespace {

// Runs a probe that may block (a display that accepts the connection and then
// never answers) on a thread of its own, and gives up waiting after timeout.
// A probe left behind stays blocked until the program exits.
std::optional<std::string> WithTimeout(std::function<std::optional<std::string>()> probe,
                                       std::chrono::milliseconds timeout) {
    auto result = std::make_shared<std::promise<std::optional<std::string>>>();
    std::future<std::optional<std::string>> answer = result->get_future();
    std::thread([probe = std::move(probe), result] { result->set_value(probe()); }).detach();
    if (answer.wait_for(timeout) != std::future_status::ready) {
        return "does not answer";
    }
    return answer.get();
}

std::optional<std::string> ProbeX(const std::string& display) {
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    const int error = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    if (error == 0) {
        return std::nullopt;
    }
    return error == XCB_CONN_CLOSED_PARSE_ERR ? "is not a valid display name" : "cannot be opened";
}

std::optional<std::string> ProbeWayland(const std::string& display) {
    std::string path = display;
    if (path.front() != '/') {
        const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
        if (runtimeDir == nullptr || *runtimeDir == '\0') {
            return "cannot be found: XDG_RUNTIME_DIR is not set";
        }
        path = std::string(runtimeDir) + '/' + path;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        return "has too long a socket path";
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int socketFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socketFd < 0) {
        return "cannot be opened";
    }
    const int connected =
        connect(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int error = errno;
    close(socketFd);
    if (connected != 0) {
        return std::string("cannot be opened (") + std::strerror(error) + ")";
    }
    return std::nullopt;
}

bool WaylandPluginInstalled() {
    QStringList directories =
        qEnvironmentVariable("QT_PLUGIN_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    directories << QLibraryInfo::path(QLibraryInfo::PluginsPath);
    return std::ranges::any_of(directories, [](const QString& directory) {
        const QDir platforms(directory + QStringLiteral("/platforms"));
        return !platforms.entryList({QStringLiteral("*qwayland*")}, QDir::Files).isEmpty();
    });
}

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

} // namespace

DisplayCheckResult CheckDisplay(const DisplayEnvironment& environment) {
    const std::string platform = environment.variable("QT_QPA_PLATFORM");
    const std::string xDisplay = environment.variable("DISPLAY");
    const std::string waylandDisplay = environment.variable("WAYLAND_DISPLAY");
    // A Wayland compositor may hand over its connection ready-made.
    const bool waylandSocket = !environment.variable("WAYLAND_SOCKET").empty();

    const auto checkX = [&]() -> std::optional<std::string> {
        if (xDisplay.empty()) {
            return "DISPLAY is not set";
        }
        if (auto failure = environment.probeX(xDisplay)) {
            return "the X display " + Quoted(xDisplay) + " " + *failure;
        }
        return std::nullopt;
    };
    const auto checkWayland = [&]() -> std::optional<std::string> {
        if (waylandSocket) {
            return std::nullopt;
        }
        if (waylandDisplay.empty()) {
            return "WAYLAND_DISPLAY is not set";
        }
        if (auto failure = environment.probeWayland(waylandDisplay)) {
            return "the Wayland display " + Quoted(waylandDisplay) + " " + *failure;
        }
        return std::nullopt;
    };

    if (!platform.empty()) {
        // Several platforms to try in turn, or one that needs no display
        // server (offscreen, vnc, eglfs, ...): Qt's own business.
        if (platform.find(';') != std::string::npos) {
            return {};
        }
        const std::string name = platform.substr(0, platform.find(':'));
        if (name == "xcb") {
            return {checkX(), {}};
        }
        if (name.rfind("wayland", 0) == 0) {
            return {checkWayland(), {}};
        }
        return {};
    }

    if (xDisplay.empty() && waylandDisplay.empty() && !waylandSocket) {
        return {"there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set)", {}};
    }
    std::optional<std::string> xProblem;
    if (!xDisplay.empty()) {
        xProblem = checkX();
        if (!xProblem) {
            return {};
        }
    }
    // Qt picks X by itself unless the session says Wayland: when only the
    // Wayland display answers, it has to be asked for it.
    if (!waylandDisplay.empty() || waylandSocket) {
        if (auto waylandProblem = checkWayland()) {
            return {xProblem ? *xProblem + ", and " + *waylandProblem : *waylandProblem, {}};
        }
        if (!environment.waylandPluginInstalled()) {
            return {"the Wayland display answers, but Qt's Wayland platform plugin is not "
                    "installed" +
                        (xProblem ? ", and " + *xProblem : std::string()),
                    {}};
        }
        return {std::nullopt, "wayland"};
    }
    return {xProblem, {}};
}

DisplayEnvironment SystemDisplayEnvironment(std::chrono::milliseconds timeout) {
    DisplayEnvironment environment;
    environment.variable = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value == nullptr ? "" : value);
    };
    environment.probeX = [timeout](const std::string& display) {
        return WithTimeout([display] { return ProbeX(display); }, timeout);
    };
    environment.probeWayland = [timeout](const std::string& display) {
        return WithTimeout([display] { return ProbeWayland(display); }, timeout);
    };
    environment.waylandPluginInstalled = &WaylandPluginInstalled;
    return environment;
}

std::string NoDisplayMessage(const std::string& problem) {
    return "cannot open the window: " + problem +
           "; to report on recorded taps without a window, use --replay FILE";
}

} // namespace pulmetra
