// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up's display check: the decision on made-up environments, and
// the real probes against a display that is not there and one that never
// answers, on X and on Wayland.

#include "ui/DisplayCheck.h"

#include "ui/WindowEntry.h"

#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <map>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace pulmetra {
namespace {

using Variables = std::map<std::string, std::string>;

// Each function holds copies of the arguments, so the environment stays usable after the call
// returns. The probes ignore the name they are given: a display that answers gives no value, and
// one that does not gives the tail of a sentence, which CheckDisplay is expected to put after the
// display's name, as in "the X display ':9' cannot be opened".
DisplayEnvironment MadeUp(const Variables& variables, bool xAnswers, bool waylandAnswers,
                          bool waylandPlugin) {
    DisplayEnvironment environment;
    // A name missing from the map reads as an empty string, so in these tests a variable that is
    // unset and one that is empty look the same.
    environment.variable = [variables](const char* name) {
        const auto found = variables.find(name);
        return found == variables.end() ? std::string() : found->second;
    };
    environment.probeX = [xAnswers](const std::string&) -> std::optional<std::string> {
        if (xAnswers) {
            return std::nullopt;
        }
        return "cannot be opened";
    };
    environment.probeWayland = [waylandAnswers](const std::string&) -> std::optional<std::string> {
        if (waylandAnswers) {
            return std::nullopt;
        }
        return "cannot be opened";
    };
    // The match is on the bare platform name, so "vnc:size=800x600" would not be found here; only
    // Wayland goes by prefix, which lets variants such as "wayland-egl" through as well.
    environment.platformPluginInstalled = [waylandPlugin](const std::string& platform) {
        return platform == "xcb" || platform == "offscreen" || platform == "vnc" ||
               (waylandPlugin && platform.starts_with("wayland"));
    };
    return environment;
}

} // namespace

// The decision is tested as a table: decision_data gives the rows, and decision turns each into a
// made-up environment and compares both the problem and the platform to ask for. The slots whose
// names begin with "real" use SystemDisplayEnvironment instead. Where they need a display that
// stays silent, they open a listening socket of their own, so no X server or compositor has to be
// running.
class DisplayCheckTest : public QObject {
    Q_OBJECT

private slots:
    void decision_data() {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("waylandDisplay");
        QTest::addColumn<bool>("xAnswers");
        QTest::addColumn<bool>("waylandAnswers");
        QTest::addColumn<bool>("waylandPlugin");
        QTest::addColumn<QString>("problem"); // empty: none
        QTest::addColumn<QString>("asked");   // the platform to ask Qt for

        // A null string leaves its variable out of the environment when used as an input, and
        // stands for "no problem" or "nothing to ask for" when used as an expected value.
        const QString none;
        // clang-format off
        QTest::newRow("nothing set")
            << none << none << none << false << false << false
            << "there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set)" << none;
        QTest::newRow("X answers")
            << none << ":0" << none << true << false << false << none << none;
        QTest::newRow("X does not answer")
            << none << ":9" << none << false << false << false
            << "the X display ':9' cannot be opened" << none;
        // A set but dead WAYLAND_DISPLAY does no harm as long as X answers, and no platform is
        // asked for.
        QTest::newRow("X answers, Wayland does not")
            << none << ":0" << "wayland-0" << true << false << true << none << none;
        // Here the dead display is the X one, so Wayland has to be asked for by name.
        QTest::newRow("only Wayland answers")
            << none << ":9" << "wayland-0" << false << true << true << none << "wayland";
        QTest::newRow("only Wayland set")
            << none << none << "wayland-0" << false << true << true << none << "wayland";
        QTest::newRow("Wayland without Qt's plugin")
            << none << none << "wayland-0" << false << true << false
            << "the Wayland display answers, but Qt's Wayland platform plugin is not installed"
            << none;
        // With no platform requested, both failures are reported in one sentence, X first.
        QTest::newRow("neither answers")
            << none << ":9" << "wayland-9" << false << false << true
            << "the X display ':9' cannot be opened, and the Wayland display 'wayland-9' cannot "
               "be opened" << none;
        QTest::newRow("offscreen needs no display")
            << "offscreen" << none << none << false << false << false << none << none;
        // The options after the colon must be cut off before the plugin look-up, which knows only
        // "vnc".
        QTest::newRow("vnc with options")
            << "vnc:size=800x600" << none << none << false << false << false << none << none;
        // The reasons follow the order of the list, so Wayland's comes first here.
        QTest::newRow("a list with no display for any")
            << "wayland;xcb" << none << none << false << false << true
            << "WAYLAND_DISPLAY is not set, and DISPLAY is not set" << none;
        // The first entry fails because WAYLAND_DISPLAY is not set, so the result must name the
        // second one.
        QTest::newRow("a list: the first that answers")
            << "wayland;xcb" << ":0" << none << true << false << true << none << "xcb";
        QTest::newRow("a list: the first answers, Qt picks it")
            << "wayland;xcb" << ":0" << "wayland-0" << true << true << true << none << none;
        QTest::newRow("a list: offscreen needs nothing")
            << "xcb;offscreen" << none << none << false << false << true << none << "offscreen";
        // The display answers, but the missing plugin rules out the first entry, and the second
        // has no DISPLAY to go to.
        QTest::newRow("a list: Wayland without its plugin")
            << "wayland;xcb" << none << "wayland-0" << false << true << false
            << "Qt has no platform plugin 'wayland', and DISPLAY is not set" << none;
        // X answers on ':0', yet an unknown requested platform is still a problem: there is no
        // quiet fall-back to a working display.
        QTest::newRow("a platform Qt does not have")
            << "bogus" << ":0" << none << true << false << true
            << "Qt has no platform plugin 'bogus'" << none;
        // The input holds a real escape byte; the expected text holds the four visible characters
        // \x1b in its place, so a terminal showing the message does not act on the sequence.
        QTest::newRow("its name echoed safely")
            << "bo\x1b[2Jgus" << ":0" << none << true << false << true
            << "Qt has no platform plugin 'bo\\x1b[2Jgus'" << none;
        // An explicit "xcb" is binding: Wayland answers and has its plugin, but is not used
        // instead.
        QTest::newRow("xcb without DISPLAY")
            << "xcb" << none << "wayland-0" << false << true << true
            << "DISPLAY is not set" << none;
        QTest::newRow("xcb, X does not answer")
            << "xcb" << ":9" << none << false << false << false
            << "the X display ':9' cannot be opened" << none;
        QTest::newRow("xcb, X answers")
            << "xcb" << ":0" << none << true << false << false << none << none;
        QTest::newRow("wayland, it does not answer")
            << "wayland" << ":0" << "wayland-1" << true << false << true
            << "the Wayland display 'wayland-1' cannot be opened" << none;
        // clang-format on
    }

    void decision() {
        QFETCH(QString, platform);
        QFETCH(QString, display);
        QFETCH(QString, waylandDisplay);
        QFETCH(bool, xAnswers);
        QFETCH(bool, waylandAnswers);
        QFETCH(bool, waylandPlugin);
        QFETCH(QString, problem);
        QFETCH(QString, asked);

        // Only non-empty columns become variables, so a row with three empty ones tests an
        // environment where none of them is set.
        Variables variables;
        if (!platform.isEmpty()) {
            variables["QT_QPA_PLATFORM"] = platform.toStdString();
        }
        if (!display.isEmpty()) {
            variables["DISPLAY"] = display.toStdString();
        }
        if (!waylandDisplay.isEmpty()) {
            variables["WAYLAND_DISPLAY"] = waylandDisplay.toStdString();
        }
        const DisplayCheckResult result =
            CheckDisplay(MadeUp(variables, xAnswers, waylandAnswers, waylandPlugin));
        // A missing problem is compared as an empty string, matching the null strings in the
        // table.
        QCOMPARE(QString::fromStdString(result.problem.value_or("")), problem);
        QCOMPARE(QString::fromStdString(result.platform), asked);
    }

    void messageNamesTheProblemAndTheWayOut() {
        const std::string message = NoDisplayMessage("the X display ':9' cannot be opened");
        QCOMPARE(QString::fromStdString(message),
                 QStringLiteral("cannot open the window: the X display ':9' cannot be opened; to "
                                "report on recorded taps without a window, use --replay FILE"));
        QVERIFY(message.find('\n') == std::string::npos);
    }

    // A probe that wrongly succeeds gives no value; value_or turns that into "answers", so the
    // mismatch is readable in the test's output. The second name is malformed and must be told
    // apart from a display that is merely absent.
    void realProbeOfAMissingDisplay() {
        const DisplayEnvironment system = SystemDisplayEnvironment(std::chrono::seconds(5));
        // Display numbers this high are not in use.
        QCOMPARE(QString::fromStdString(system.probeX(":59123").value_or("answers")),
                 QStringLiteral("cannot be opened"));
        QCOMPARE(QString::fromStdString(system.probeX("no display!").value_or("answers")),
                 QStringLiteral("is not a valid display name"));
        QVERIFY(system.probeWayland("/nonexistent/wayland-socket").has_value());
    }

    // This looks at the Qt installation the test runs on, so it passes only where the offscreen
    // and xcb plugins are both installed.
    void realPluginLookUp() {
        const DisplayEnvironment system = SystemDisplayEnvironment(std::chrono::seconds(5));
        QVERIFY(system.platformPluginInstalled("offscreen"));
        QVERIFY(system.platformPluginInstalled("xcb"));
        QVERIFY(!system.platformPluginInstalled("bogus"));
    }

    // The display number depends on the process, which keeps test runs side by side apart. It lies
    // between 50000 and 58999, below the 59123 that realProbeOfAMissingDisplay expects to be free.
    // Process 12345, for example, gives 50000 + 3345 = 53345.
    void realProbeOfADisplayThatDoesNotAnswer() {
        // A "display" that takes the connection and never says a word: on
        // Linux, libxcb tries the abstract socket of the display first.
        const int number = 50000 + static_cast<int>(getpid() % 9000);
        const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
        const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(listener >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::copy(name.begin(), name.end(), address.sun_path + 1); // abstract: leading NUL
        // An abstract name is as long as the length says, and NUL bytes count as part of it.
        // Passing the size of the whole structure would bind a longer, different name that no
        // client looks for. For display 53345 the path has 21 characters, plus one for the leading
        // NUL, plus the offset of sun_path.
        const auto length =
            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        QVERIFY(bind(listener, reinterpret_cast<const sockaddr*>(&address), length) == 0);
        // Nothing calls accept: the kernel completes connections into the backlog by itself, which
        // gives a peer that is connected but silent.
        QVERIFY(listen(listener, 4) == 0);

        const DisplayEnvironment system = SystemDisplayEnvironment(std::chrono::milliseconds(300));
        const auto failure = system.probeX(":" + std::to_string(number));
        // The socket is closed before the comparison because a failing QCOMPARE returns from the
        // function at once.
        close(listener);
        QCOMPARE(QString::fromStdString(failure.value_or("answers")),
                 QStringLiteral("does not answer"));
    }

    void realProbeOfAWaylandDisplayThatDoesNotAnswer() {
        // A stopped compositor: the kernel takes the connection for it, and
        // nothing comes back.
        const QTemporaryDir folder;
        // The socket lives in a folder of its own, which is removed with the socket file when the
        // test ends.
        QVERIFY(folder.isValid());
        const std::string name = folder.filePath(QStringLiteral("wayland-silent")).toStdString();
        const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(listener >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::copy(name.begin(), name.end(), address.sun_path);
        // The full structure size is right here, unlike for the abstract X socket: a path in the
        // file system ends at its first NUL, and the zeroed structure supplies one.
        QVERIFY(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0);
        QVERIFY(listen(listener, 4) == 0);

        const DisplayEnvironment system = SystemDisplayEnvironment(std::chrono::milliseconds(300));
        const auto failure = system.probeWayland(name);
        close(listener);
        QCOMPARE(QString::fromStdString(failure.value_or("answers")),
                 QStringLiteral("does not answer"));
    }
};

} // namespace pulmetra

// The guiless main creates only a QCoreApplication, so the test itself loads no platform plugin
// and needs no display.
QTEST_GUILESS_MAIN(pulmetra::DisplayCheckTest)
#include "DisplayCheckTest.moc"
