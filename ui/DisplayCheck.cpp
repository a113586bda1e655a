// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/DisplayCheck.h"

#include "capture/EchoedText.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstdint>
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
    if (connect(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        close(socketFd);
        return std::string("cannot be opened (") + std::strerror(error) + ")";
    }
    // A stopped compositor's socket still takes connections: only a round
    // trip shows it answers. wl_display (object 1) request 0, sync, with a
    // new wl_callback (object 2); any event back is an answer. A probe that
    // waits for ever is given up by WithTimeout.
    constexpr std::uint32_t kSyncBytes = 12;
    const std::uint32_t sync[] = {1, kSyncBytes << 16U, 2};
    std::uint32_t event[2] = {};
    const bool sent =
        send(socketFd, sync, sizeof sync, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof sync);
    ssize_t received = -1;
    while (sent && (received = recv(socketFd, event, sizeof event, MSG_WAITALL)) < 0 &&
           errno == EINTR) {
    }
    close(socketFd);
    if (received != static_cast<ssize_t>(sizeof event)) {
        return "closed the connection";
    }
    if (event[0] != 1 && event[0] != 2) {
        return "is not a Wayland compositor";
    }
    return std::nullopt;
}

// Reads the keys from each plugin's metadata, as Qt matches them, without
// loading any plugin.
bool PlatformPluginInstalled(const std::string& platform) {
    // Where Qt looks: the platform plugin folder it is given, and the
    // platforms folder of each plugin folder.
    QStringList directories = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH")
                                  .split(QLatin1Char(':'), Qt::SkipEmptyParts);
    QStringList pluginDirectories =
        qEnvironmentVariable("QT_PLUGIN_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    pluginDirectories << QLibraryInfo::path(QLibraryInfo::PluginsPath);
    for (const QString& directory : pluginDirectories) {
        directories << directory + QStringLiteral("/platforms");
    }
    const QString wanted = QString::fromLocal8Bit(platform.c_str());
    // Qt's own plugins are named after their key (libqxcb.so is "xcb"): where
    // that file is there, the metadata of every plugin need not be read.
    const QString usualFile = QStringLiteral("libq%1.so").arg(wanted.toLower());
    if (std::ranges::any_of(directories, [&usualFile](const QString& directory) {
            return QDir(directory).exists(usualFile);
        })) {
        return true;
    }
    return std::ranges::any_of(directories, [&wanted](const QString& directory) {
        const QDir platforms(directory);
        return std::ranges::any_of(platforms.entryList(QDir::Files), [&](const QString& file) {
            const QJsonArray keys = QPluginLoader(platforms.filePath(file))
                                        .metaData()
                                        .value(QStringLiteral("MetaData"))
                                        .toObject()
                                        .value(QStringLiteral("Keys"))
                                        .toArray();
            return std::ranges::any_of(keys, [&wanted](const QJsonValue& key) {
                return key.toString().compare(wanted, Qt::CaseInsensitive) == 0;
            });
        });
    });
}

std::string Quoted(const std::string& text) {
    return "'" + EchoedText(text) + "'";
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
        // Qt tries the platforms of a list in turn and aborts when none
        // starts: find the first that can, and ask Qt for that one alone.
        std::string problems;
        std::size_t start = 0;
        for (bool first = true; start <= platform.size(); first = false) {
            const std::size_t end = std::min(platform.find(';', start), platform.size());
            const std::string entry = platform.substr(start, end - start);
            start = end + 1;
            const std::string name = entry.substr(0, entry.find(':'));
            std::optional<std::string> problem;
            if (!environment.platformPluginInstalled(name)) {
                problem = "Qt has no platform plugin " + Quoted(name);
            } else if (name == "xcb") {
                problem = checkX();
            } else if (name.rfind("wayland", 0) == 0) {
                problem = checkWayland();
            }
            // Any other (offscreen, vnc, eglfs, ...) needs no display server.
            if (!problem) {
                return {std::nullopt, first ? std::string() : entry};
            }
            problems += (problems.empty() ? "" : ", and ") + *problem;
        }
        return {problems, {}};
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
        if (!environment.platformPluginInstalled("wayland")) {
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
    environment.platformPluginInstalled = &PlatformPluginInstalled;
    return environment;
}

} // namespace pulmetra
