// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ApplicationIcon.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

namespace pulmetra {

namespace {

// Waits for the first expose of a window, then sets the icon from the event
// loop, after the expose and its paint have been handled.
class IconAfterFirstExpose : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                QGuiApplication::setWindowIcon(ApplicationIcon());
                deleteLater();
            });
        }
        return false;
    }
};

} // namespace

QIcon ApplicationIcon() {
    // The bitmaps, named with their sizes. Reading any picture makes Qt load
    // every image plugin it has (the JPEG one pulls in libjpeg): one more
    // reason to do it after the first paint.
    QIcon icon;
    for (const int size : {32, 48}) {
        icon.addFile(QStringLiteral(":/icons/%1x%1/pulmetra.png").arg(size), QSize(size, size));
    }
    return icon;
}

void SetApplicationIconAfterFirstPaint(QWindow& window) {
    window.installEventFilter(new IconAfterFirstExpose(&window));
}

} // namespace pulmetra
