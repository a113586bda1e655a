// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ChartRenderer.h"

#include "chart/ChartFile.h"

#include <utility>

namespace pulmetra {

// Draws charts on a thread of its own and passes each picture to the callback on the renderer's
// thread. Draw fills a single waiting place under the mutex, so a newer request replaces one not
// yet begun, and Run empties it.
TChartRenderer::TChartRenderer(Done done, QObject* parent)
    : QObject(parent), FDone(std::move(done)), FThread([this] { Run(); }) {}

TChartRenderer::~TChartRenderer() {
    {
        const std::lock_guard lock(FMutex);
        FStopping = true;
    }
    FWake.notify_one();
    // Waits for a drawing in progress; a request still waiting is dropped.
    FThread.join();
}

void TChartRenderer::Draw(Request request) {
    {
        const std::lock_guard lock(FMutex);
        FWaiting = std::move(request);
    }
    FWake.notify_one();
}

void TChartRenderer::Run() {
    for (;;) {
        std::unique_lock lock(FMutex);
        FWake.wait(lock, [this] { return FStopping || FWaiting; });
        if (FStopping) {
            return;
        }
        const Request request = std::move(*FWaiting);
        // A moved-from optional still counts as filled, so without this the loop would draw again
        // at once.
        FWaiting.reset();
        lock.unlock();

        ChartData data = ChartOf(request.subject, request.texts);
        // An empty size would give a null image without pixels to draw into.
        QImage image(request.size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        if (!DrawChartPixels(data, image.bits(), image.width(), image.height(),
                             static_cast<int>(image.bytesPerLine()))) {
            image.fill(Qt::white);
        }
        // Handed over through the owner's event loop; dropped there if the
        // renderer has gone by then.
        QMetaObject::invokeMethod(
            this, [this, image, data = std::move(data)] { FDone(image, data); },
            Qt::QueuedConnection);
    }
}

} // namespace pulmetra
