// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ReportSaver.h"

#include "export/SampleHistory.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <filesystem>
#include <system_error>
#include <utility>

namespace pulmetra {

namespace {

QString Extension(ReportFormat format) {
    const std::string_view extension = ReportFileExtension(format);
    return QString::fromLatin1(extension.data(), static_cast<qsizetype>(extension.size()));
}

// The dialog's file type for the format; a new format shows up here as a
// missing case.
QString NameFilter(ReportFormat format) {
    QString kind;
    switch (format) {
    case ReportFormat::Text:
        kind = QObject::tr("Text files");
        break;
    case ReportFormat::Csv:
        kind = QObject::tr("CSV files");
        break;
    case ReportFormat::Json:
        kind = QObject::tr("JSON Lines files");
        break;
    case ReportFormat::Taps:
        kind = QObject::tr("CSV files, a row per tap");
        break;
    }
    return QStringLiteral("%1 (*.%2)").arg(kind, Extension(format));
}

std::optional<ReportFormat> FormatOfNameFilter(const QString& filter) {
    for (const ReportFormat format : kReportFormats) {
        if (NameFilter(format) == filter) {
            return format;
        }
    }
    return std::nullopt;
}

// The file name with the format's extension where it has another format's;
// any other name as the user typed it.
QString WithExtension(const QString& name, ReportFormat format) {
    const QString suffix = QFileInfo(name).suffix();
    for (const ReportFormat other : kReportFormats) {
        if (suffix.compare(Extension(other), Qt::CaseInsensitive) == 0) {
            return name.left(name.size() - suffix.size()) + Extension(format);
        }
    }
    return name;
}

// A file type chosen in the dialog: the default suffix and the typed name's
// extension become the type's.
void FollowFileType(QFileDialog& dialog, const QString& filter) {
    const std::optional<ReportFormat> format = FormatOfNameFilter(filter);
    if (!format) {
        return;
    }
    dialog.setDefaultSuffix(Extension(*format));
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || QFileInfo(files.constFirst()).isDir()) {
        return;
    }
    const QFileInfo typed(files.constFirst());
    const QString renamed = WithExtension(typed.fileName(), *format);
    if (renamed != typed.fileName()) {
        dialog.selectFile(typed.dir().filePath(renamed));
    }
}

std::optional<SaveChoice> AskFileName(QWidget* parent, const SaveChoice& suggested) {
    QFileDialog dialog(parent, QObject::tr("Save Reports As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const ReportFormat format : kReportFormats) {
        filters << NameFilter(format);
    }
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(NameFilter(suggested.format));
    // A name typed without an extension still ends up with the file type's.
    dialog.setDefaultSuffix(Extension(suggested.format));
    dialog.selectFile(suggested.path);
    // The file type decides the format; the name's extension follows it.
    // Qt's own dialog swaps the extension itself, a native one may not.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString& filter) { FollowFileType(dialog, filter); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return SaveChoice{dialog.selectedFiles().constFirst(),
                      FormatOfNameFilter(dialog.selectedNameFilter()).value_or(suggested.format)};
}

std::optional<QString> AskTapsFileName(QWidget* parent, const QString& suggested) {
    QFileDialog dialog(parent, QObject::tr("Save Taps As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({QObject::tr("Taps for --replay (*.txt)"), QObject::tr("All files (*)")});
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.selectFile(suggested);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

void ShowError(QWidget* parent, const QString& message) {
    QMessageBox::warning(parent, QObject::tr("Save Reports As"), message);
}

// Qt holds file names as text and reads bytes that are not UTF-8 as U+FFFD,
// so such a name comes back from the dialog as another one: "bad\xffdir" as
// "bad\xef\xbf\xbddir". A name on the path that may stand for another is
// refused rather than written to: empty when every name is exact, else why.
std::optional<QString> InexactName(const QString& path) {
    if (!path.contains(QChar(QChar::ReplacementCharacter))) {
        return std::nullopt;
    }
    namespace fs = std::filesystem;
    fs::path folder = "/";
    for (const QString& name :
         QFileInfo(path).absoluteFilePath().split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const std::string bytes = QFile::encodeName(name).toStdString();
        if (name.contains(QChar(QChar::ReplacementCharacter))) {
            std::error_code error;
            for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
                const std::string other = entry.path().filename().string();
                if (other != bytes && QFile::decodeName(QByteArray::fromStdString(other)) == name) {
                    return QObject::tr("\"%1\" stands for a name that is not UTF-8, so the "
                                       "reports would go elsewhere")
                        .arg(name);
                }
            }
        }
        folder /= bytes;
    }
    return std::nullopt;
}

// Qt's file dialog keeps its settings in a folder named after HOME (or
// XDG_CONFIG_HOME) as Qt reads it; where that is not the folder the bytes
// name, Qt would make a new folder of the decoded name. The settings are then
// kept nowhere.
void KeepQtSettingsOutOfMisreadFolders() {
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    const QByteArray folder =
        configHome.startsWith('/') ? configHome : qgetenv("HOME") + QByteArrayLiteral("/.config");
    if (QFile::encodeName(QFile::decodeName(folder)) != folder) {
        // Not a folder, so nothing can be made in it, not even by root.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStringLiteral("/dev/null"));
    }
}

QString DefaultFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

} // namespace

SaveEnvironment SystemSaveEnvironment() {
    return {&AskFileName, &ShowError, &QDate::currentDate, &AskTapsFileName};
}

QString SuggestedTapsFileName(QDate date) {
    return QStringLiteral("pulmetra-taps-%1.txt").arg(date.toString(Qt::ISODate));
}

QString SuggestedFileName(QDate date, ReportFormat format) {
    return QStringLiteral("pulmetra-reports-%1.%2")
        .arg(date.toString(Qt::ISODate), Extension(format));
}

std::optional<QString> SaveFile(const QString& path, std::string_view bytes) {
    if (auto why = InexactName(path)) {
        return why;
    }
    // QSaveFile writes a temporary file beside the target and renames it over
    // the target only on commit; on any failure it removes the temporary file.
    QSaveFile file(path);
    // Unbuffered: a write that fails while commit() flushes a buffer goes
    // unnoticed (Qt 6.4 then commits the truncated file).
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return file.errorString();
    }
    // A short write is not a failure yet: writing the rest either goes on or
    // fails with the reason.
    for (std::size_t written = 0; written < bytes.size();) {
        const qint64 count =
            file.write(bytes.data() + written, static_cast<qint64>(bytes.size() - written));
        if (count <= 0) {
            QString why = file.errorString();
            file.cancelWriting();
            return why;
        }
        written += static_cast<std::size_t>(count);
    }
    if (!file.commit()) {
        return file.errorString();
    }
    return std::nullopt;
}

TReportSaver::TReportSaver(QPlainTextEdit* area, const TSampleHistory& history,
                           SaveEnvironment environment)
    : QObject(area), FArea(area), FHistory(history),
      FSaveAction(new QAction(tr("Save Reports &As\u2026"), this)),
      FSaveTapsAction(new QAction(tr("Save &Taps As\u2026"), this)),
      FEnvironment(std::move(environment)) {
    setObjectName(QStringLiteral("ReportSaver"));
    FSaveAction->setObjectName(QStringLiteral("actSaveReports"));
    FSaveAction->setShortcut(QKeySequence::Save);
    FSaveAction->setShortcutContext(Qt::WindowShortcut);
    // Ctrl+S works wherever the focus is in the window.
    FArea->window()->addAction(FSaveAction);
    connect(FSaveAction, &QAction::triggered, this, &TReportSaver::SaveReportsAs);
    FSaveTapsAction->setObjectName(QStringLiteral("actSaveTaps"));
    FSaveTapsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    FSaveTapsAction->setShortcutContext(Qt::WindowShortcut);
    FArea->window()->addAction(FSaveTapsAction);
    connect(FSaveTapsAction, &QAction::triggered, this, &TReportSaver::SaveTapsAs);

    FArea->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FArea, &QWidget::customContextMenuRequested, this, &TReportSaver::ShowContextMenu);
}

void TReportSaver::SetEnvironment(SaveEnvironment environment) {
    FEnvironment = std::move(environment);
}

bool TReportSaver::SaveReportsAs() {
    QWidget* const window = FArea->window();
    KeepQtSettingsOutOfMisreadFolders();
    const QString folder = FLastFolder.isEmpty() ? DefaultFolder() : FLastFolder;
    const std::optional<SaveChoice> choice = FEnvironment.askFileName(
        window,
        {QDir(folder).filePath(SuggestedFileName(FEnvironment.today(), FLastFormat)), FLastFormat});
    if (!choice || choice->path.isEmpty()) {
        return false;
    }
    FLastFormat = choice->format;
    if (const auto why = SaveFile(choice->path, FHistory.Written(choice->format))) {
        FEnvironment.showError(window, tr("The reports could not be saved to \"%1\": %2")
                                           .arg(QDir::toNativeSeparators(choice->path), *why));
        return false;
    }
    // Only a folder that took the reports is suggested again.
    FLastFolder = QFileInfo(choice->path).absolutePath();
    return true;
}

bool TReportSaver::SaveTapsAs() {
    QWidget* const window = FArea->window();
    KeepQtSettingsOutOfMisreadFolders();
    const QString folder = FLastFolder.isEmpty() ? DefaultFolder() : FLastFolder;
    const auto& ask = FEnvironment.askTapsFileName ? FEnvironment.askTapsFileName
                                                   : std::function(&AskTapsFileName);
    const std::optional<QString> path =
        ask(window, QDir(folder).filePath(SuggestedTapsFileName(FEnvironment.today())));
    if (!path || path->isEmpty()) {
        return false;
    }
    if (const auto why = SaveFile(*path, FHistory.TapsWritten())) {
        FEnvironment.showError(window, tr("The taps could not be saved to \"%1\": %2")
                                           .arg(QDir::toNativeSeparators(*path), *why));
        return false;
    }
    FLastFolder = QFileInfo(*path).absolutePath();
    return true;
}

void TReportSaver::ShowContextMenu(const QPoint& position) {
    // Copy and Select All come from the area itself, as in any text field.
    QMenu* const menu = FArea->createStandardContextMenu();
    menu->setObjectName(QStringLiteral("mnReports"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSeparator();
    menu->addAction(FSaveAction);
    menu->addAction(FSaveTapsAction);
    if (FMenuExtension) {
        FMenuExtension(*menu, position);
    }
    // The position comes in the viewport's coordinates, as for every
    // scrolling area.
    menu->popup(FArea->viewport()->mapToGlobal(position));
}

} // namespace pulmetra
