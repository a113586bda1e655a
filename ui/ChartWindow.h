// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "chart/ChartData.h"
#include "chart/ChartFile.h"
#include "chart/SampleChart.h"

#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QPushButton;

namespace pulmetra {

class TChartRenderer;

// Where to save a chart, and as what.
struct ChartSaveChoice {
    QString path;
    ChartFileFormat format = ChartFileFormat::Png;
};

// What saving needs of the user, replaceable so that tests answer the
// dialog themselves.
struct ChartSaveEnvironment {
    std::function<std::optional<ChartSaveChoice>(QWidget* parent, const ChartSaveChoice& suggested)>
        askFileName;
    std::function<void(QWidget* parent, const QString& message)> showError;
};

// The file dialog and a warning message box.
ChartSaveEnvironment SystemChartSaveEnvironment();

// A window of its own that shows one sample's chart at whatever size it is
// given, and saves it as PNG or SVG. The drawing happens off the event loop;
// until it is done the window shows the last picture.
class TChartWindow : public QWidget {
    Q_OBJECT

public:
    TChartWindow(ChartTexts texts, QWidget* parent);
    ~TChartWindow() override;

    TChartWindow(const TChartWindow&) = delete;
    TChartWindow& operator=(const TChartWindow&) = delete;

    void Show(ChartSubject subject);
    const ChartSubject& Subject() const { return FSubject; }

    // The last picture drawn, and what it shows.
    const QImage& Picture() const { return FPicture; }
    const ChartData& PictureData() const { return FPictureData; }

    void SetSaveEnvironment(ChartSaveEnvironment environment);
    // Asks for a file name and type and saves the chart there, at the
    // window's size; true when saved.
    bool SaveChartAs();

    QPushButton* btnSave = nullptr;

signals:
    // Each picture as it arrives, for tests to wait on.
    void pictureShown();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QSize ChartSize() const;
    void Redraw();

    const ChartTexts FTexts;
    ChartSubject FSubject;
    TChartRenderer* FRenderer = nullptr;
    QImage FPicture;
    ChartData FPictureData;
    ChartSaveEnvironment FSaveEnvironment;
    QString FLastFolder;
    ChartFileFormat FLastFormat = ChartFileFormat::Png;
};

} // namespace pulmetra
