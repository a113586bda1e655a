// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ReportSaver.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QStandardPaths>
#include <utility>

namespace pulmetra {

namespace {

QString AskFileName(QWidget* parent, const QString& suggestedPath) {
    QFileDialog dialog(parent, QObject::tr("Save Reports As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({QObject::tr("Text files (*.txt)"), QObject::tr("All files (*)")});
    // A name typed without an extension still ends up as a text file.
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.selectFile(suggestedPath);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

void ShowError(QWidget* parent, const QString& message) {
    QMessageBox::warning(parent, QObject::tr("Save Reports As"), message);
}

QString DefaultFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

} // namespace

SaveEnvironment SystemSaveEnvironment() {
    return {&AskFileName, &ShowError, &QDate::currentDate};
}

QString SuggestedFileName(QDate date) {
    return QStringLiteral("pulmetra-reports-%1.txt").arg(date.toString(Qt::ISODate));
}

std::optional<QString> SaveTextFile(const QString& path, const QString& text) {
    // QSaveFile writes a temporary file beside the target and renames it over
    // the target only on commit; on any failure it removes the temporary file.
    QSaveFile file(path);
    // Unbuffered: a write that fails while commit() flushes a buffer goes
    // unnoticed (Qt 6.4 then commits the truncated file).
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return file.errorString();
    }
    const QByteArray bytes = text.toUtf8();
    // A short write is not a failure yet: writing the rest either goes on or
    // fails with the reason.
    for (qsizetype written = 0; written < bytes.size();) {
        const qint64 count = file.write(bytes.constData() + written, bytes.size() - written);
        if (count <= 0) {
            QString why = file.errorString();
            file.cancelWriting();
            return why;
        }
        written += count;
    }
    if (!file.commit()) {
        return file.errorString();
    }
    return std::nullopt;
}

TReportSaver::TReportSaver(QPlainTextEdit* area, SaveEnvironment environment)
    : QObject(area), FArea(area), FSaveAction(new QAction(tr("Save Reports &As\u2026"), this)),
      FEnvironment(std::move(environment)) {
    setObjectName(QStringLiteral("ReportSaver"));
    FSaveAction->setObjectName(QStringLiteral("actSaveReports"));
    FSaveAction->setShortcut(QKeySequence::Save);
    FSaveAction->setShortcutContext(Qt::WindowShortcut);
    // Ctrl+S works wherever the focus is in the window.
    FArea->window()->addAction(FSaveAction);
    connect(FSaveAction, &QAction::triggered, this, &TReportSaver::SaveReportsAs);

    FArea->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FArea, &QWidget::customContextMenuRequested, this, &TReportSaver::ShowContextMenu);
}

void TReportSaver::SetEnvironment(SaveEnvironment environment) {
    FEnvironment = std::move(environment);
}

QString TReportSaver::ReportText() const {
    QString text = FArea->toPlainText();
    if (!text.isEmpty()) {
        text += QLatin1Char('\n');
    }
    return text;
}

bool TReportSaver::SaveReportsAs() {
    QWidget* const window = FArea->window();
    const QString folder = FLastFolder.isEmpty() ? DefaultFolder() : FLastFolder;
    const QString path = FEnvironment.askFileName(
        window, QDir(folder).filePath(SuggestedFileName(FEnvironment.today())));
    if (path.isEmpty()) {
        return false;
    }
    FLastFolder = QFileInfo(path).absolutePath();
    if (const auto why = SaveTextFile(path, ReportText())) {
        FEnvironment.showError(window, tr("The reports could not be saved to \"%1\": %2")
                                           .arg(QDir::toNativeSeparators(path), *why));
        return false;
    }
    return true;
}

void TReportSaver::ShowContextMenu(const QPoint& position) {
    // Copy and Select All come from the area itself, as in any text field.
    QMenu* const menu = FArea->createStandardContextMenu();
    menu->setObjectName(QStringLiteral("mnReports"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSeparator();
    menu->addAction(FSaveAction);
    // The position comes in the viewport's coordinates, as for every
    // scrolling area.
    menu->popup(FArea->viewport()->mapToGlobal(position));
}

} // namespace pulmetra
