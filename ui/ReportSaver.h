// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/ReportFormat.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

class QAction;
class QMenu;
class QPlainTextEdit;
class QPoint;
class QWidget;

namespace pulmetra {

class TSampleHistory;

// Where to save the reports, and in which format.
struct SaveChoice {
    QString path;
    ReportFormat format = ReportFormat::Text;
};

// What saving needs of the user and of the clock, replaceable so that tests
// answer the dialog themselves.
struct SaveEnvironment {
    // Asks where and how to save, starting at the suggested path and format;
    // none when cancelled.
    std::function<std::optional<SaveChoice>(QWidget* parent, const SaveChoice& suggested)>
        askFileName;
    // Tells the user why the reports were not saved.
    std::function<void(QWidget* parent, const QString& message)> showError;
    // Today's local date, for the suggested file name.
    std::function<QDate()> today;
    // Asks where to save the taps, starting at the suggested path; none
    // when cancelled. The file dialog where not given.
    std::function<std::optional<QString>(QWidget* parent, const QString& suggested)>
        askTapsFileName;
};

// The file dialog, a warning message box and the system clock.
SaveEnvironment SystemSaveEnvironment();

// The file name the dialog suggests, such as "pulmetra-reports-2026-12-15.txt"
// or, for CSV, "pulmetra-reports-2026-12-15.csv".
QString SuggestedFileName(QDate date, ReportFormat format = ReportFormat::Text);
// The same for the taps: "pulmetra-taps-2026-12-15.txt".
QString SuggestedTapsFileName(QDate date);

// Writes the bytes to path, all or nothing: until the new file is complete,
// an old file of that name stays as it was. Empty when saved, else why not;
// refused where a name on the path may stand for another that is not UTF-8.
std::optional<QString> SaveFile(const QString& path, std::string_view bytes);

// Gives a read-only report area the context menu a user expects (Copy, Select
// All, Save Reports As…, Save Taps As…) and its window the Ctrl+S that saves
// every sample reported there to a file the user picks, as text, CSV, JSON
// Lines or a CSV row per tap, and the Ctrl+Shift+S that saves their taps for
// --replay.
class TReportSaver : public QObject {
    Q_OBJECT

public:
    // Owned by the area; the history holds the samples the area shows and
    // must outlive every save.
    TReportSaver(QPlainTextEdit* area, const TSampleHistory& history,
                 SaveEnvironment environment = SystemSaveEnvironment());

    void SetEnvironment(SaveEnvironment environment);

    QAction* SaveAction() const { return FSaveAction; }
    QAction* SaveTapsAction() const { return FSaveTapsAction; }

    // Adds to the context menu, given the pointer's place in the area's
    // viewport.
    using MenuExtension = std::function<void(QMenu& menu, const QPoint& position)>;
    void ExtendMenu(MenuExtension extension) { FMenuExtension = std::move(extension); }

    // Asks for a file name and format and saves to it; true when saved.
    bool SaveReportsAs();
    // Asks for a file name and saves every sample's taps to it; true when
    // saved.
    bool SaveTapsAs();

private:
    void ShowContextMenu(const QPoint& position);

    QPlainTextEdit* const FArea;
    const TSampleHistory& FHistory;
    QAction* const FSaveAction;
    QAction* const FSaveTapsAction;
    SaveEnvironment FEnvironment;
    MenuExtension FMenuExtension;
    // The folder of the last save that worked in this session, and the last
    // format chosen: the next one starts there.
    QString FLastFolder;
    ReportFormat FLastFormat = ReportFormat::Text;
};

} // namespace pulmetra
