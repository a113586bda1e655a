// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "chart/ChartData.h"
#include "chart/SampleChart.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace pulmetra {

// Draws charts on a thread of its own, so that a redraw never holds up the
// event loop and the taps waiting in it. Only the newest request counts: one
// that comes while another is drawn replaces any still waiting.
class TChartRenderer : public QObject {
    Q_OBJECT

public:
    struct Request {
        ChartSubject subject;
        ChartTexts texts;
        QSize size;
    };
    // Gets each picture, in the thread of the renderer's owner.
    using Done = std::function<void(const QImage& image, const ChartData& data)>;

    TChartRenderer(Done done, QObject* parent);
    ~TChartRenderer() override;

    TChartRenderer(const TChartRenderer&) = delete;
    TChartRenderer& operator=(const TChartRenderer&) = delete;

    void Draw(Request request);

private:
    void Run();

    const Done FDone;
    std::mutex FMutex;
    std::condition_variable FWake;
    std::optional<Request> FWaiting;
    bool FStopping = false;
    std::thread FThread;
};

} // namespace pulmetra
