#include "ui/RunWindow.h"

#include "ui/ApplicationIcon.h"
#include "ui/FrmMain.h"

#include <QApplication>
#include <QByteArray>
#include <QString>
#include <chrono>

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

int RunWindow(int& argc, char* argv[], const DisplayCheckResult& display) {
    if (!display.platform.empty()) {
        qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(display.platform));
    }

    const QApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Pulmetra"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopId));

    // Destroyed on the way out, before the application object.
    TMainForm MainForm;
    SetApplicationIconAfterFirstPaint(*MainForm.windowHandle());
    MainForm.show();
    return QApplication::exec();
}

} // namespace pulmetra
