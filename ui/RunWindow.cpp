// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/RunWindow.h"

#include "ui/AfterFirstPaint.h"
#include "ui/ApplicationIcon.h"
#include "ui/FrmMain.h"
#include "ui/TapSourceLink.h"
#include "ui/WaylandClock.h"
#include "ui/XServerClock.h"

#include <QApplication>
#include <QByteArray>
#include <QString>
#include <chrono>
#include <fontconfig/fontconfig.h>
#include <optional>
#include <thread>

namespace pulmetra {

namespace {

constexpr std::chrono::seconds kDisplayTimeout{5};
// The name of the installed desktop entry, without ".desktop": window
// managers and docks match the window to its entry and icon by it.
constexpr char kDesktopId[] = "org.pulmetra.Pulmetra";

} // namespace

DisplayCheckResult CheckSystemDisplay() {
    return CheckDisplay(SystemDisplayEnvironment(kDisplayTimeout));
}

int RunWindow(int& argc, char* argv[], const DisplayCheckResult& display, TapSourceSet* sources,
              TempoOutputSet* outputs, const std::function<void(TapSourceSet&)>& openLater) {
    if (!display.platform.empty()) {
        qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(display.platform));
    }

    // Qt's first font loads fontconfig's configuration and font cache (a third
    // of all the work before the first paint); that can happen on another
    // core while the application object connects to the display. Fontconfig
    // sets itself up once however many threads ask.
    std::jthread fontConfig([] { FcInit(); });

    const QApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Pulmetra"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopId));
    fontConfig.join();

    // The X server's clock is read on a connection of its own while the
    // window is made, so that a tap right after it shows is mapped exactly.
    XServerClock serverClock;
    std::jthread clockReader;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        clockReader =
            std::jthread([&serverClock] { serverClock = ReadXServerClock(&LocalTimeMs); });
    }

    // Destroyed on the way out, before the application object.
    TMainForm MainForm;
    if (clockReader.joinable()) {
        clockReader.join();
    }
    for (const EventClockReading& reading : serverClock.readings) {
        MainForm.LearnEventClock(reading.eventTime, reading.seenAt);
    }
    SetApplicationIconAfterFirstPaint(*MainForm.windowHandle());
    std::optional<TTapSourceLink> sourceLink;
    // Joined first on the way out; the link it asks for is then not made.
    std::jthread sourceOpener;
    if (sources != nullptr || outputs != nullptr) {
        RunAfterFirstPaint(*MainForm.windowHandle(), [&] {
            if (!openLater || sources == nullptr) {
                sourceLink.emplace(sources, outputs, MainForm);
                return;
            }
            // Opening may wait a moment for a MIDI server: off the event
            // loop, so that no tap and no quitting waits with it. Nothing
            // else touches the sources until they are linked.
            sourceOpener = std::jthread([&] {
                openLater(*sources);
                QMetaObject::invokeMethod(
                    &MainForm, [&] { sourceLink.emplace(sources, outputs, MainForm); },
                    Qt::QueuedConnection);
            });
        });
    }
    // A compositor's clock is named at once and checked on the window's first
    // frame, over the toolkit's own connection.
    std::optional<TWaylandClock> compositorClock;
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        compositorClock.emplace(
            *MainForm.windowHandle(), &LocalTimeMs, [&MainForm] { MainForm.update(); },
            [&MainForm](const std::vector<EventClockReading>& readings) {
                for (const EventClockReading& reading : readings) {
                    MainForm.LearnEventClock(reading.eventTime, reading.seenAt);
                }
            });
    }
    MainForm.show();
    if (compositorClock) {
        compositorClock->AskAboutFirstFrame();
    }
    return QApplication::exec();
}

} // namespace pulmetra
