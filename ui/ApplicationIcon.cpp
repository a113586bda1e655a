// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ApplicationIcon.h"

#include "ui/AfterFirstPaint.h"

#include <QGuiApplication>

namespace pulmetra {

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
    RunAfterFirstPaint(window, [] { QGuiApplication::setWindowIcon(ApplicationIcon()); });
}

} // namespace pulmetra
