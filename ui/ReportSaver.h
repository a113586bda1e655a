// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QAction;
class QPlainTextEdit;
class QPoint;
class QWidget;

namespace pulmetra {

// What saving needs of the user and of the clock, replaceable so that tests
// answer the dialog themselves.
struct SaveEnvironment {
    // Asks where to save, starting at the suggested path; empty when cancelled.
    std::function<QString(QWidget* parent, const QString& suggestedPath)> askFileName;
    // Tells the user why the reports were not saved.
    std::function<void(QWidget* parent, const QString& message)> showError;
    // Today's local date, for the suggested file name.
    std::function<QDate()> today;
};

// The file dialog, a warning message box and the system clock.
SaveEnvironment SystemSaveEnvironment();

// The file name the dialog suggests, such as "pulmetra-reports-2026-12-15.txt".
QString SuggestedFileName(QDate date);

// Writes text to path as UTF-8, all or nothing: until the new file is
// complete, an old file of that name stays as it was. Empty when saved,
// else why not.
std::optional<QString> SaveTextFile(const QString& path, const QString& text);

// Gives a read-only report area the context menu a user expects (Copy, Select
// All, Save Reports As…) and its window the Ctrl+S that saves every line of
// the area to a text file the user picks.
class TReportSaver : public QObject {
    Q_OBJECT

public:
    // Owned by the area.
    explicit TReportSaver(QPlainTextEdit* area,
                          SaveEnvironment environment = SystemSaveEnvironment());

    void SetEnvironment(SaveEnvironment environment);

    QAction* SaveAction() const { return FSaveAction; }

    // The area's text as the file holds it: each line ends with a newline.
    QString ReportText() const;

    // Asks for a file name and saves to it; true when saved.
    bool SaveReportsAs();

private:
    void ShowContextMenu(const QPoint& position);

    QPlainTextEdit* const FArea;
    QAction* const FSaveAction;
    SaveEnvironment FEnvironment;
    // Where the last save went in this session: the next one starts there.
    QString FLastFolder;
};

} // namespace pulmetra
