// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ChartWindow.h"

#include "ui/ChartRenderer.h"
#include "ui/ReportSaver.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QStandardPaths>
#include <utility>

namespace pulmetra {

namespace {

// Shows one sample's chart in a window and saves it as a PNG or SVG file. A new subject or a
// resize hands the subject, the texts and the chart's size to the renderer, whose callback stores
// the picture with its data and asks for a repaint; painting uses just what is stored and so never
// waits for a drawing. Saving goes another way: it renders the chart afresh in the calling thread
// and reaches the user through FSaveEnvironment, which can be replaced. The format and folder of
// earlier saves shape the next suggestion.
constexpr int kButtonBar = 36;
constexpr QSize kInitialSize(900, 680);
constexpr QSize kSmallestSize(360, 300);

QString NameFilter(ChartFileFormat format) {
    return format == ChartFileFormat::Png ? QObject::tr("PNG images (*.png)")
                                          : QObject::tr("SVG images (*.svg)");
}

QString Extension(ChartFileFormat format) {
    const std::string_view extension = ChartFileExtension(format);
    return QString::fromLatin1(extension.data(), static_cast<qsizetype>(extension.size()));
}

// Runs the dialog to its end and returns nothing when it is cancelled or names no file. The format
// in the result can differ from the suggested one, so callers must go by the result.
std::optional<ChartSaveChoice> AskFileName(QWidget* parent, const ChartSaveChoice& suggested) {
    QFileDialog dialog(parent, QObject::tr("Save Chart As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({NameFilter(ChartFileFormat::Png), NameFilter(ChartFileFormat::Svg)});
    dialog.selectNameFilter(NameFilter(suggested.format));
    dialog.setDefaultSuffix(Extension(suggested.format));
    dialog.selectFile(suggested.path);
    // Keeps the default suffix in step with the file type: "beat" typed with SVG chosen comes back
    // as "beat.svg", even where PNG was suggested.
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
            dialog.setDefaultSuffix(Extension(filter == NameFilter(ChartFileFormat::Svg)
                                                  ? ChartFileFormat::Svg
                                                  : ChartFileFormat::Png));
        });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    const QString path = dialog.selectedFiles().constFirst();
    // The name's extension decides where it names a type; the file type
    // chosen otherwise.
    const QString suffix = QFileInfo(path).suffix().toLower();
    ChartFileFormat format = dialog.selectedNameFilter() == NameFilter(ChartFileFormat::Svg)
                                 ? ChartFileFormat::Svg
                                 : ChartFileFormat::Png;
    // A typed "beat.png" gives PNG even with the SVG type chosen, and so does "beat.PNG", as the
    // suffix is in lower case by now. With "beat.txt" the chosen type stands and the name is kept.
    if (suffix == QLatin1String("svg")) {
        format = ChartFileFormat::Svg;
    } else if (suffix == QLatin1String("png")) {
        format = ChartFileFormat::Png;
    }
    return ChartSaveChoice{path, format};
}

void ShowError(QWidget* parent, const QString& message) {
    QMessageBox::warning(parent, QObject::tr("Save Chart As"), message);
}

// Qt may name a documents folder that does not exist, hence the check on disk before the home
// folder is taken instead.
QString DefaultFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

} // namespace

ChartSaveEnvironment SystemChartSaveEnvironment() {
    return {&AskFileName, &ShowError};
}

TChartWindow::TChartWindow(ChartTexts texts, QWidget* parent)
    : QWidget(parent, Qt::Window), FTexts(std::move(texts)),
      FSaveEnvironment(SystemChartSaveEnvironment()) {
    setObjectName(QStringLiteral("ChartWindow"));
    setWindowTitle(tr("Pulmetra Chart"));
    // Qt no longer clears the window before a paint, so paintEvent has to cover the whole of it,
    // button bar included.
    setAttribute(Qt::WA_OpaquePaintEvent);
    FRenderer = new TChartRenderer(
        [this](const QImage& image, const ChartData& data) {
            // Picture and data change together and before pictureShown, so a listener reads a pair
            // that belongs together.
            FPicture = image;
            FPictureData = data;
            setWindowTitle(tr("Pulmetra Chart: %1").arg(QString::fromStdString(data.title)));
            update();
            emit pictureShown();
        },
        this);

    btnSave = new QPushButton(tr("&Save As\u2026"), this);
    btnSave->setObjectName(QStringLiteral("btnSaveChart"));
    connect(btnSave, &QPushButton::clicked, this, &TChartWindow::SaveChartAs);
    auto* saveKey = new QAction(this);
    saveKey->setShortcut(QKeySequence::Save);
    addAction(saveKey);
    connect(saveKey, &QAction::triggered, this, &TChartWindow::SaveChartAs);
    // After the renderer and the button, which a resize moves and uses.
    setMinimumSize(kSmallestSize);
    resize(kInitialSize);
}

TChartWindow::~TChartWindow() = default;

// Does not make the window visible. Subject() changes at once, the title and the picture only when
// the renderer delivers.
void TChartWindow::Show(ChartSubject subject) {
    FSubject = std::move(subject);
    Redraw();
}

// The window less the bar at its bottom: 900 by 680 leaves 900 by 644. The lower bound keeps the
// height positive in a window of 36 pixels or less. Drawing, painting and saving all use this
// size.
QSize TChartWindow::ChartSize() const {
    return {width(), std::max(1, height() - kButtonBar)};
}

// The request holds its own subject and texts, so replacing FSubject later does not alter one
// already handed over.
void TChartWindow::Redraw() {
    FRenderer->Draw({FSubject, FTexts, ChartSize()});
}

void TChartWindow::SetSaveEnvironment(ChartSaveEnvironment environment) {
    FSaveEnvironment = std::move(environment);
}

// False covers a cancelled dialog and an empty path, which pass silently, as well as a failure,
// which is shown to the user first.
bool TChartWindow::SaveChartAs() {
    const QString folder = FLastFolder.isEmpty() ? DefaultFolder() : FLastFolder;
    const QString name = QStringLiteral("pulmetra-chart-sample-%1.%2")
                             .arg(FSubject.sampleNumber)
                             .arg(Extension(FLastFormat));
    const std::optional<ChartSaveChoice> choice =
        FSaveEnvironment.askFileName(this, {QDir(folder).filePath(name), FLastFormat});
    if (!choice || choice->path.isEmpty()) {
        return false;
    }
    // Kept even if the save then fails, so the next attempt suggests the same type; the folder is
    // remembered only after a success.
    FLastFormat = choice->format;
    // Drawn again here, from the sample as it is now, at the size shown.
    const QSize size = ChartSize();
    const ChartFile file =
        RenderChartFile(ChartOf(FSubject, FTexts), choice->format, size.width(), size.height());
    // Stays empty on success. A rendering error skips SaveFile, so the chosen file is not touched
    // then.
    std::optional<QString> why;
    if (!file.error.empty()) {
        why = QString::fromStdString(file.error);
    } else {
        why = SaveFile(choice->path, file.bytes);
    }
    if (why) {
        // One arg call fills in both values: with two calls in a row, a path containing "%2" would
        // itself be taken for a place to fill.
        FSaveEnvironment.showError(this, tr("The chart could not be saved to \"%1\": %2")
                                             .arg(QDir::toNativeSeparators(choice->path), *why));
        return false;
    }
    FLastFolder = QFileInfo(choice->path).absolutePath();
    return true;
}

void TChartWindow::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const QRect chart(QPoint(0, 0), ChartSize());
    if (FPicture.isNull()) {
        painter.fillRect(chart, Qt::white);
    } else {
        // Scaled while a picture of the new size is on its way.
        painter.drawImage(chart, FPicture);
    }
}

void TChartWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Sized before it is moved, since its place follows from its width and height: 8 pixels from
    // the right edge and centred in the bar, so a button 24 high gets 6 pixels above and below.
    btnSave->adjustSize();
    btnSave->move(width() - btnSave->width() - 8,
                  height() - kButtonBar + (kButtonBar - btnSave->height()) / 2);
    Redraw();
}

} // namespace pulmetra
