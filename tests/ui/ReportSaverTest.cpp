// SPDX-License-Identifier: GPL-3.0-or-later
// Saving the report area under QT_QPA_PLATFORM=offscreen, with the file
// dialog and the message box answered by the test: the context menu, the
// bytes of the file in each format, and failures that must lose nothing;
// and the real file dialog, whose file type decides the format.

#include "ui/ReportSaver.h"

#include "ui/FrmMain.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <linux/capability.h>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace pulmetra {
namespace {

// The worked example and then a single stroke, as the window reports them
// with an Arabic decimal separator: two bytes in UTF-8.
const QByteArray kReportFile = "\n"
                               "Finished sample:\n"
                               "Length: 2350 ms\n"
                               "Tick count: 5\n"
                               "Estimated BPM: 102\xd9\xab"
                               "13\n"
                               "Estimated tact: 588 ms\n"
                               "Average square deviation: 12 ms (2 %)\n"
                               "Average linear deviation: 19 ms (3 %)\n"
                               "Average absolute deviation: 6 ms (1 %)\n"
                               "\n"
                               "Single stroke sample, ignoring.\n";

// The same two samples as CSV and as JSON Lines: the first tap at
// 13 000 000 000 000 ms, the single stroke 2001 ms after the last tap of the
// first sample.
const QByteArray kCsvFile =
    "sample,first_ms,last_ms,length_ms,tick_count,bpm,tact_ms,square_deviation_ms,"
    "square_deviation_percent,linear_deviation_ms,linear_deviation_percent,"
    "absolute_deviation_ms,absolute_deviation_percent,single_stroke\r\n"
    "1,13000000000000,13000000002350,2350,5,102.12765957446808,588,12,2,19,3,6,1,0\r\n"
    "2,13000000004351,13000000004351,,,,,,,,,,,1\r\n";

const QByteArray kJsonFile =
    "{\"sample\":1,\"first_ms\":13000000000000,\"last_ms\":13000000002350,\"length_ms\":2350,"
    "\"tick_count\":5,\"bpm\":102.12765957446808,\"tact_ms\":588,\"square_deviation_ms\":12,"
    "\"square_deviation_percent\":2,\"linear_deviation_ms\":19,\"linear_deviation_percent\":3,"
    "\"absolute_deviation_ms\":6,\"absolute_deviation_percent\":1,\"single_stroke\":false,"
    "\"lines\":[\"\",\"Finished sample:\",\"Length: 2350 ms\",\"Tick count: 5\","
    "\"Estimated BPM: 102\xd9\xab"
    "13\",\"Estimated tact: 588 ms\",\"Average square deviation: 12 ms (2 %)\","
    "\"Average linear deviation: 19 ms (3 %)\",\"Average absolute deviation: 6 ms (1 %)\"],"
    "\"taps\":[13000000000000,13000000000600,13000000001150,13000000001800,13000000002350],"
    "\"deviations_ms\":[0,10,-30,30,-10],\"interval_cv\":0.08148315810692239,"
    "\"drift_bpm_per_minute\":67.3389739249828,\"doubled\":[],\"missed\":[]}\n"
    "{\"sample\":2,\"first_ms\":13000000004351,\"last_ms\":13000000004351,\"length_ms\":null,"
    "\"tick_count\":null,\"bpm\":null,\"tact_ms\":null,\"square_deviation_ms\":null,"
    "\"square_deviation_percent\":null,\"linear_deviation_ms\":null,"
    "\"linear_deviation_percent\":null,\"absolute_deviation_ms\":null,"
    "\"absolute_deviation_percent\":null,\"single_stroke\":true,"
    "\"lines\":[\"\",\"Single stroke sample, ignoring.\"],\"taps\":[13000000004351],"
    "\"deviations_ms\":[],\"interval_cv\":null,\"drift_bpm_per_minute\":null,\"doubled\":[],"
    "\"missed\":[]}\n";

// The same two samples a row per tap.
const QByteArray kTapsCsvFile =
    "sample,tap,time_ms,interval_ms,deviation_ms,doubled,missed,interval_cv,"
    "drift_bpm_per_minute\r\n"
    "1,1,13000000000000,,0,0,0,0.08148315810692239,67.3389739249828\r\n"
    "1,2,13000000000600,600,10,0,0,0.08148315810692239,67.3389739249828\r\n"
    "1,3,13000000001150,550,-30,0,0,0.08148315810692239,67.3389739249828\r\n"
    "1,4,13000000001800,650,30,0,0,0.08148315810692239,67.3389739249828\r\n"
    "1,5,13000000002350,550,-10,0,0,0.08148315810692239,67.3389739249828\r\n"
    "2,1,13000000004351,,,0,0,,\r\n";

// The same two samples' taps, for --replay.
const QByteArray kTapsFile = "# Pulmetra taps: a time stamp in ms a line, each sample after its "
                             "@sample line; replay with pulmetra --replay FILE\n"
                             "@sample\n"
                             "13000000000000\n"
                             "13000000000600\n"
                             "13000000001150\n"
                             "13000000001800\n"
                             "13000000002350\n"
                             "@sample\n"
                             "13000000004351\n";

// These 22 bytes also set the limit of the disk-full rows: 22 + 1 = 23 bytes, less than either the
// reports or the taps need, so the write breaks off partway.
const QByteArray kOldFile = "reports saved earlier\n";

// Root passes every permission check: for the length of a test, this thread
// gives up the capability that lets it write into a read-only folder.
class WithoutPermissionOverride {
public:
    // Reads the thread's capability sets into FSaved, then applies a copy with one bit cleared.
    // Raw system calls act on the calling thread, so the save under test has to run on this same
    // thread.
    WithoutPermissionOverride() {
        syscall(SYS_capget, &FHeader, FSaved);
        __user_cap_data_struct reduced[_LINUX_CAPABILITY_U32S_3];
        // Version 3 of the interface passes the 64 capability bits as two 32-bit elements. Both
        // are copied, so the second goes back unchanged.
        std::copy(std::begin(FSaved), std::end(FSaved), std::begin(reduced));
        // CAP_DAC_OVERRIDE is bit 1 and so lies in the first element. Its permitted bit stays set;
        // without that the destructor could not make the capability effective again.
        reduced[0].effective &= ~(1U << CAP_DAC_OVERRIDE);
        syscall(SYS_capset, &FHeader, reduced);
    }
    // Puts the saved sets back, also when a check or a skip leaves the test early.
    ~WithoutPermissionOverride() { syscall(SYS_capset, &FHeader, FSaved); }
    // A copy would restore the saved state a second time, possibly while the other object still
    // relies on the reduced one.
    WithoutPermissionOverride(const WithoutPermissionOverride&) = delete;
    WithoutPermissionOverride& operator=(const WithoutPermissionOverride&) = delete;

private:
    // Process id 0 stands for the calling thread.
    __user_cap_header_struct FHeader{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct FSaved[_LINUX_CAPABILITY_U32S_3]{};
};

// Writes beyond a few bytes fail, as they do on a full disk (with EFBIG
// instead of ENOSPC, but at the same point: midway through the file).
class WithFileSizeLimit {
public:
    // The limit holds for the whole process, so other files written meanwhile fall under it too.
    // Keep the object alive just for the save.
    explicit WithFileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &FSaved);
        // This has to come before the limit: by default SIGXFSZ ends the process. Once it is
        // ignored, the write fails with EFBIG and the code under test can report that.
        FSignal = std::signal(SIGXFSZ, SIG_IGN);
        // Just the soft limit is lowered. A process without privileges cannot raise a hard limit
        // again, so lowering that one would last for the rest of the run.
        const rlimit limited{bytes, FSaved.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    // Undoes the constructor's steps with the limit first, so there is no moment when the limit
    // holds and the signal can end the process.
    ~WithFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &FSaved);
        std::signal(SIGXFSZ, FSignal);
    }
    WithFileSizeLimit(const WithFileSizeLimit&) = delete;
    WithFileSizeLimit& operator=(const WithFileSizeLimit&) = delete;

private:
    rlimit FSaved{};
    void (*FSignal)(int) = SIG_DFL;
};

// The ways a save is made to fail in failuresLoseNothing. Cancelled differs from the other two in
// that no message may be shown for it.
enum class Failure { Cancelled, ReadOnlyFolder, DiskFull };

// A file that cannot be opened gives "<missing>" and not an empty array, so the test of the empty
// area can tell an empty file from none. Without the Text flag the CSV line ends stay \r\n.
QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Hidden entries count as well, so a temporary file left next to the target shows up even if its
// name starts with a dot.
QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Everything in a folder, named by its bytes, which Qt cannot always hold.
std::vector<std::string> RawTree(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        names.push_back(entry.path().lexically_relative(folder).string());
    }
    // Directory iteration has no defined order. Sorting makes a tree read before a save comparable
    // with one read after it.
    std::sort(names.begin(), names.end());
    return names;
}

// The menu's items as a user reads them: no mnemonic, no shortcut.
QStringList ItemTexts(const QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions()) {
        if (!action->isSeparator()) {
            // For example "&Copy\tCtrl+C" becomes "Copy". text() returns a copy, so the action
            // itself keeps its mnemonic.
            texts << action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
        }
    }
    return texts;
}

// Finds an action by the text ItemTexts would give for it, or returns null. The tests use the
// result unchecked, so compare the menu's items first, as contextMenuOffersCopySelectAllAndSave
// does.
QAction* Item(const QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
        if (action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0) == text) {
            return action;
        }
    }
    return nullptr;
}

} // namespace
} // namespace pulmetra

// The macro has to stand at global scope, outside the namespace, and before the tests that use the
// types. It lets both enums be columns of the data-driven tests.
Q_DECLARE_METATYPE(pulmetra::Failure)
Q_DECLARE_METATYPE(pulmetra::ReportFormat)

namespace pulmetra {

// A test starts with a shown window that has already reported two samples, on a clock the test
// moves by hand. The dialogs, the message box and the date are replaced by callbacks that record
// what they were given and answer from the fields below, so a test sets FAnswer, triggers a save,
// and then looks at the records and at the folder.
class ReportSaverTest : public QObject {
    Q_OBJECT

private:
    // The expected files above hold this value and offsets from it. It does not fit in 32 bits, so
    // a time cut short on its way to a file would show.
    static constexpr std::int64_t kStart = 13'000'000'000'000;
    // The window's clock reads this field at the moment of the call, so changing it moves the
    // window's time without waiting.
    std::int64_t FNow = kStart;
    std::unique_ptr<TMainForm> FForm;
    std::unique_ptr<QTemporaryDir> FFolder;
    // What the dialog is asked and answers, and what the message box shows.
    QList<SaveChoice> FSuggested;
    // Empty means the user cancelled. The taps dialog uses just the path of it.
    std::optional<SaveChoice> FAnswer;
    QStringList FTapsSuggested;
    // Return on the suggested name, leaving the settings as Qt's dialog does.
    bool FTakeSuggestion = false;
    QStringList FErrors;

    // Looks the saver up below the report area on each call. The reference dies with the window,
    // so a test that replaces FForm has to ask again.
    TReportSaver& Saver() const { return *FForm->mmStat->findChild<TReportSaver*>(); }
    QString InFolder(const QString& name) const { return FFolder->filePath(name); }

    // The worked example, then a single stroke, each ended by a poll after
    // the pause.
    void TapTwoSamples() {
        // The offsets count from this fixed point, since FNow itself moves in the loop.
        const std::int64_t start = FNow;
        for (const std::int64_t offset : {0, 600, 1150, 1800, 2350}) {
            FNow = start + offset;
            FForm->btnTickClick();
        }
        // The first poll comes at 2350 + 2001 = 4351 ms, just past the pause of 2 s, and ends the
        // five-tap sample. The tap at that same moment opens the second sample, and the poll at
        // 6352 ms ends it as a single stroke.
        for (int sample = 0; sample < 2; ++sample) {
            FNow += 2001;
            FForm->tmTimerTimer();
            if (sample == 0) {
                FForm->btnTickClick();
            }
        }
    }

    // The keys go to the window's handle and not to a widget, so they take the path of real input,
    // where shortcuts are matched. That needs an active window, which init waits for. \x13 is the
    // character Ctrl+S produces.
    void PressCtrlS() {
        QTest::simulateEvent(FForm->windowHandle(), true, Qt::Key_S, Qt::ControlModifier,
                             QStringLiteral("\x13"), false);
        QTest::simulateEvent(FForm->windowHandle(), false, Qt::Key_S, Qt::ControlModifier,
                             QStringLiteral("\x13"), false);
    }

    // The event goes to the viewport, where a scroll area gets its mouse input. The menu has to be
    // open, without blocking, when sendEvent returns. The result is null if no popup is open or
    // the popup is no QMenu.
    QMenu* OpenContextMenu() {
        QWidget* viewport = FForm->mmStat->viewport();
        const QPoint position(20, 20);
        QContextMenuEvent event(QContextMenuEvent::Mouse, position,
                                viewport->mapToGlobal(position));
        QApplication::sendEvent(viewport, &event);
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }

private slots: // NOLINT(readability-redundant-access-specifiers): moc needs it
    void init() {
        // One object runs the whole suite, so what an earlier test left in the fields has to be
        // reset here.
        FNow = kStart;
        FForm = std::make_unique<TMainForm>([this] { return FNow; }, "\u066b");
        FFolder = std::make_unique<QTemporaryDir>();
        QVERIFY(FFolder->isValid());
        FSuggested.clear();
        FErrors.clear();
        FTakeSuggestion = false;
        // Needs the new folder's path, so it comes after the folder is made.
        FAnswer = SaveChoice{InFolder(QStringLiteral("reports.txt")), ReportFormat::Text};
        // The callbacks capture this and not the values, so a test can change FAnswer or
        // FTakeSuggestion after init and the next save follows it.
        Saver().SetEnvironment({
            [this](QWidget*, const SaveChoice& suggested) {
                FSuggested << suggested;
                if (FTakeSuggestion) {
                    // The temporary QSettings writes its value out when it is destroyed at the end
                    // of the statement, not at some later time.
                    QSettings(QSettings::UserScope, QStringLiteral("QtProject"))
                        .setValue(QStringLiteral("FileDialog/lastVisited"), suggested.path);
                    return std::optional(suggested);
                }
                return FAnswer;
            },
            [this](QWidget*, const QString& message) { FErrors << message; },
            [] { return QDate(2012, 3, 14); },
            [this](QWidget*, const QString& suggested) -> std::optional<QString> {
                FTapsSuggested << suggested;
                return FAnswer ? std::optional(FAnswer->path) : std::nullopt;
            },
        });
        FTapsSuggested.clear();
        FForm->show();
        // Shortcuts are matched for the active window, so without this wait PressCtrlS could come
        // too early.
        QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
        TapTwoSamples();
    }

    // The window goes before the folder, whose removal deletes the files the test saved.
    void cleanup() {
        FForm.reset();
        FFolder.reset();
    }

    void contextMenuOffersCopySelectAllAndSave() {
        QMenu* menu = OpenContextMenu();
        QVERIFY(menu != nullptr);
        QStringList items = {QStringLiteral("Copy"), QStringLiteral("Select All"),
                             QStringLiteral("Save Reports As\u2026"),
                             QStringLiteral("Save Taps As\u2026")};
#if PULMETRA_WITH_CHART
        // The chart entry depends on the build, and the comparison below covers the full list, so
        // both builds need the right one.
        items << QStringLiteral("Show Chart");
#endif
        QCOMPARE(ItemTexts(*menu), items);
        QAction* save = Item(*menu, QStringLiteral("Save Reports As\u2026"));
        QCOMPARE(save->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
        QCOMPARE(Item(*menu, QStringLiteral("Save Taps As\u2026"))->shortcut(),
                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
        // Nothing is selected yet: nothing to copy.
        QVERIFY(!Item(*menu, QStringLiteral("Copy"))->isEnabled());
        QVERIFY(Item(*menu, QStringLiteral("Select All"))->isEnabled());

        Item(*menu, QStringLiteral("Select All"))->trigger();
        menu->close();
        // Just the lengths are compared: selectedText() marks line breaks with U+2029, where
        // toPlainText() has \n.
        QCOMPARE(FForm->mmStat->textCursor().selectedText().size(),
                 FForm->mmStat->toPlainText().size());
        // Opened anew, since whether Copy is enabled depends on the selection at the time the menu
        // is opened.
        menu = OpenContextMenu();
        QVERIFY(menu != nullptr);
        QVERIFY(Item(*menu, QStringLiteral("Copy"))->isEnabled());

        // With everything selected, the save still has to go through the same dialog and give the
        // same bytes as the shortcut does.
        Item(*menu, QStringLiteral("Save Reports As\u2026"))->trigger();
        menu->close();
        QCOMPARE(FSuggested.size(), 1);
        QCOMPARE(Contents(InFolder(QStringLiteral("reports.txt"))), kReportFile);
    }

    void ctrlSSavesEveryLineAsUtf8() {
        const QString before = FForm->mmStat->toPlainText();
        PressCtrlS();
        QCOMPARE(FSuggested.size(), 1);
        QCOMPARE(QFileInfo(FSuggested.constFirst().path).fileName(),
                 QStringLiteral("pulmetra-reports-2012-03-14.txt"));
        QCOMPARE(FSuggested.constFirst().format, ReportFormat::Text);
        QCOMPARE(FErrors, QStringList());
        QCOMPARE(Contents(InFolder(QStringLiteral("reports.txt"))), kReportFile);
        // No temporary or backup file may stay beside the report.
        QCOMPARE(Entries(FFolder->path()), QStringList({QStringLiteral("reports.txt")}));
        QCOMPARE(FForm->mmStat->toPlainText(), before);

        // Saving again replaces the file, and the dialog starts in the folder
        // saved to last.
        FNow += 10'000;
        // A lone tap 10 s later and a poll 2001 ms after it add one more single stroke. The file
        // then has to hold the earlier reports too, since saving writes the whole area again.
        FForm->btnTickClick();
        FNow += 2001;
        FForm->tmTimerTimer();
        PressCtrlS();
        QCOMPARE(FSuggested.size(), 2);
        QCOMPARE(QFileInfo(FSuggested.at(1).path).absolutePath(),
                 QFileInfo(FFolder->path()).absoluteFilePath());
        QCOMPARE(Contents(InFolder(QStringLiteral("reports.txt"))),
                 kReportFile + "\nSingle stroke sample, ignoring.\n");
    }

    // The name column is the extension expected in the next suggestion, not that of the file
    // saved. Two of the rows share csv, so for them the contents and the remembered format tell
    // the formats apart.
    void savesInTheChosenFormat_data() {
        QTest::addColumn<ReportFormat>("format");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("contents");

        QTest::addRow("text") << ReportFormat::Text << QStringLiteral("txt") << kReportFile;
        QTest::addRow("csv") << ReportFormat::Csv << QStringLiteral("csv") << kCsvFile;
        QTest::addRow("json lines") << ReportFormat::Json << QStringLiteral("jsonl") << kJsonFile;
        QTest::addRow("taps csv") << ReportFormat::Taps << QStringLiteral("csv") << kTapsCsvFile;
    }

    void ctrlShiftSSavesTheTapsForTheReplay() {
        // The format given here has no effect, as the taps callback passes on just the path.
        FAnswer = SaveChoice{InFolder(QStringLiteral("taps.txt")), ReportFormat::Text};
        QTest::simulateEvent(FForm->windowHandle(), true, Qt::Key_S,
                             Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("\x13"),
                             false);
        QTest::simulateEvent(FForm->windowHandle(), false, Qt::Key_S,
                             Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("\x13"),
                             false);
        QCOMPARE(FTapsSuggested.size(), 1);
        QCOMPARE(QFileInfo(FTapsSuggested.constFirst()).fileName(),
                 QStringLiteral("pulmetra-taps-2012-03-14.txt"));
        // The shortcut with Shift must not set off the plain Ctrl+S as well.
        QCOMPARE(FSuggested.size(), 0);
        QCOMPARE(FErrors, QStringList());
        QCOMPARE(Contents(InFolder(QStringLiteral("taps.txt"))), kTapsFile);
        QCOMPARE(Entries(FFolder->path()), QStringList({QStringLiteral("taps.txt")}));
    }

    void savesInTheChosenFormat() {
        QFETCH(ReportFormat, format);
        QFETCH(QString, name);
        QFETCH(QByteArray, contents);

        // The file's name does not decide the format: the chosen type does.
        FAnswer = SaveChoice{InFolder(QStringLiteral("reports")), format};
        PressCtrlS();
        QCOMPARE(FErrors, QStringList());
        QCOMPARE(Contents(InFolder(QStringLiteral("reports"))), contents);
        QCOMPARE(Entries(FFolder->path()), QStringList({QStringLiteral("reports")}));

        // The next save suggests the format saved in last, and a name to match.
        PressCtrlS();
        // The first suggestion was made before any format had been chosen, so the second is the
        // one to look at.
        QCOMPARE(FSuggested.size(), 2);
        QCOMPARE(FSuggested.at(1).format, format);
        QCOMPARE(QFileInfo(FSuggested.at(1).path).fileName(),
                 QStringLiteral("pulmetra-reports-2012-03-14.") + name);
    }

    void systemDialogTypeDecidesFormatAndExtension() {
        // The real dialog, driven as a user would drive it: the file type
        // combo box, a name typed without an extension, Save.
        QStringList filters;
        QStringList names;
        // The timer has to be set before askFileName, which does not return until the dialog
        // closes. It fires inside the dialog's event loop, and the lists captured by reference are
        // still alive then.
        QTimer::singleShot(0, FForm.get(), [this, &filters, &names] {
            auto* const dialog = FForm->findChild<QFileDialog*>();
            auto* const types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            auto* const name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // These are the object names in Qt's own widget dialog. If they are not found,
            // rejecting the dialog lets the checks below fail instead of leaving the test waiting
            // for ever.
            if (types == nullptr || name == nullptr) {
                dialog->reject();
                return;
            }
            filters = dialog->nameFilters();
            names << name->text();
            types->setFocus();
            // One step down goes from text to CSV, the next to JSON Lines, and the suggested name
            // has to change its extension with each. That leaves JSON Lines chosen when "mine" is
            // saved, hence mine.jsonl.
            QTest::keyClick(types, Qt::Key_Down);
            names << name->text();
            QTest::keyClick(types, Qt::Key_Down);
            names << name->text();
            name->setText(QStringLiteral("mine"));
            // Save, as the button does (QFileDialog's own accept() is protected).
            static_cast<QDialog*>(dialog)->accept();
        });
        const std::optional<SaveChoice> chosen = SystemSaveEnvironment().askFileName(
            FForm.get(),
            {InFolder(QStringLiteral("pulmetra-reports-2012-03-14.txt")), ReportFormat::Text});

        QCOMPARE(filters, QStringList({QStringLiteral("Text files (*.txt)"),
                                       QStringLiteral("CSV files (*.csv)"),
                                       QStringLiteral("JSON Lines files (*.jsonl)"),
                                       QStringLiteral("CSV files, a row per tap (*.csv)")}));
        QCOMPARE(names, QStringList({QStringLiteral("pulmetra-reports-2012-03-14.txt"),
                                     QStringLiteral("pulmetra-reports-2012-03-14.csv"),
                                     QStringLiteral("pulmetra-reports-2012-03-14.jsonl")}));
        QVERIFY(chosen.has_value());
        QCOMPARE(chosen->format, ReportFormat::Json);
        QCOMPARE(QFileInfo(chosen->path).fileName(), QStringLiteral("mine.jsonl"));
        QCOMPARE(QFileInfo(chosen->path).absolutePath(),
                 QFileInfo(FFolder->path()).absoluteFilePath());
    }

    void anEmptyAreaSavesAnEmptyFile() {
        // A new window without taps. The saver init had set up goes with the old window, so the
        // callbacks have to be set again on the new one.
        FForm = std::make_unique<TMainForm>([this] { return FNow; }, ".");
        Saver().SetEnvironment({[this](QWidget*, const SaveChoice&) { return FAnswer; },
                                [this](QWidget*, const QString& message) { FErrors << message; },
                                [] { return QDate(2012, 3, 14); },
                                [this](QWidget*, const QString&) {
                                    return std::optional(InFolder(QStringLiteral("taps.txt")));
                                }});
        // Called directly because this window is not shown and no keys could reach it.
        QVERIFY(Saver().SaveReportsAs());
        QCOMPARE(Contents(FAnswer->path), QByteArray());
        // The taps file says what it is, and replays to nothing.
        QVERIFY(Saver().SaveTapsAs());
        // Just the first line of the expected taps file, with its line end and no @sample line.
        QCOMPARE(Contents(InFolder(QStringLiteral("taps.txt"))),
                 kTapsFile.left(kTapsFile.indexOf('\n') + 1));
    }

    void aFailedFolderIsNotSuggestedAgain() {
        const SaveChoice missing{InFolder(QStringLiteral("missing/reports.txt")),
                                 ReportFormat::Text};
        const SaveChoice works{InFolder(QStringLiteral("reports.txt")), ReportFormat::Text};
        // The answers in turn: a save that fails, one that works, one that fails, and a cancelled
        // dialog whose suggestion shows what the third attempt left behind. That makes four
        // suggestions but two errors, as cancelling gives none.
        for (const std::optional<SaveChoice>& answer :
             {std::optional(missing), std::optional(works), std::optional(missing),
              std::optional<SaveChoice>()}) {
            FAnswer = answer;
            Saver().SaveReportsAs();
        }
        QCOMPARE(FSuggested.size(), 4);
        QCOMPARE(FErrors.size(), 2);
        // Before any save worked: where the first one started.
        QCOMPARE(FSuggested[1].path, FSuggested[0].path);
        // After: the folder of the last one that worked.
        QCOMPARE(QFileInfo(FSuggested[3].path).absolutePath(),
                 QFileInfo(FFolder->path()).absoluteFilePath());
    }

    void aNameThatIsNotUtf8IsNotSavedToUnderAnother_data() {
        // With the misread folder present, a save under the wrong name would succeed, so a failing
        // write cannot be what protects the files in that row.
        QTest::addColumn<bool>("misreadFolderThere");
        QTest::newRow("home not UTF-8") << false;
        QTest::newRow("home not UTF-8, its misread name a folder too") << true;
    }

    void aNameThatIsNotUtf8IsNotSavedToUnderAnother() {
        QFETCH(bool, misreadFolderThere);
        namespace fs = std::filesystem;
        const fs::path base = FFolder->path().toStdString();
        // The byte ff does not occur in UTF-8, so Qt decodes it to U+FFFD and the name no longer
        // leads back to this folder. The literal is split because the d of dir is a hex digit and
        // would join the escape.
        const std::string home = "bad\xff"
                                 "dir";
        const std::string misread = "bad\xef\xbf\xbd"
                                    "dir"; // U+FFFD in UTF-8
        fs::create_directory(base / home);
        if (misreadFolderThere) {
            fs::create_directory(base / misread);
        }
        // Taken after the folders are made, so they do not count as a change.
        const std::vector<std::string> before = RawTree(base);
        const QByteArray savedHome = qgetenv("HOME");
        const QByteArray savedConfigHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QByteArray::fromStdString((base / home).string()));
        // Otherwise a configuration folder set by the environment would take precedence over the
        // one below HOME, and settings written there would escape the comparison.
        qunsetenv("XDG_CONFIG_HOME");
        FTakeSuggestion = true;
        const bool saved = Saver().SaveReportsAs();
        // The environment is restored before the checks, since a failed check returns from the
        // test at once.
        qputenv("HOME", savedHome);
        // A null array means the variable was not set; it then stays unset instead of becoming
        // empty.
        if (!savedConfigHome.isNull()) {
            qputenv("XDG_CONFIG_HOME", savedConfigHome);
        }
        // Has to be read before the two folders are removed.
        const std::vector<std::string> after = RawTree(base);
        // Qt cannot remove what it cannot name.
        fs::remove_all(base / home);
        fs::remove_all(base / misread);

        QVERIFY(!saved);
        QCOMPARE(FErrors.size(), 1);
        QVERIFY2(FErrors.constFirst().contains(QStringLiteral("not UTF-8")),
                 qPrintable(FErrors.constFirst()));
        // Nothing written anywhere: no report, no settings, no new folder.
        QCOMPARE(after, before);
    }

    void failuresLoseNothing_data() {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<bool>("oldFile");
        QTest::addColumn<bool>("taps");

        // Three failures, each with and without an old file and for reports and taps, make twelve
        // rows.
        for (const bool taps : {false, true}) {
            for (const bool oldFile : {false, true}) {
                const char* target = oldFile ? "over an old file" : "to a new file";
                const char* what = taps ? "taps" : "reports";
                QTest::addRow("%s, cancelled dialog, %s", what, target)
                    << Failure::Cancelled << oldFile << taps;
                QTest::addRow("%s, read-only folder, %s", what, target)
                    << Failure::ReadOnlyFolder << oldFile << taps;
                QTest::addRow("%s, disk full midway, %s", what, target)
                    << Failure::DiskFull << oldFile << taps;
            }
        }
    }

    void failuresLoseNothing() {
        QFETCH(Failure, failure);
        QFETCH(bool, oldFile);
        QFETCH(bool, taps);

        // The same path init put into FAnswer, so an old file written here is the one the save
        // would replace.
        const QString target = InFolder(QStringLiteral("reports.txt"));
        if (oldFile) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(kOldFile), kOldFile.size());
        }
        const QStringList entriesBefore = Entries(FFolder->path());
        const QString before = FForm->mmStat->toPlainText();
        if (failure == Failure::Cancelled) {
            // Both dialog callbacks then answer as cancelled.
            FAnswer.reset();
        }

        // Declared outside the branches so that they last through the save. If a check or the skip
        // returns early, their destructors undo the change.
        std::optional<WithoutPermissionOverride> withoutOverride;
        std::optional<WithFileSizeLimit> sizeLimit;
        if (failure == Failure::ReadOnlyFolder) {
            QVERIFY(QFile::setPermissions(FFolder->path(), QFile::ReadOwner | QFile::ExeOwner |
                                                               QFile::ReadUser | QFile::ExeUser));
            withoutOverride.emplace();
            // Permissions alone do not prove that writing fails, for instance on a file system
            // that ignores them. The probe tries it under the same conditions as the save.
            if (QFile probe(InFolder(QStringLiteral("probe"))); probe.open(QIODevice::WriteOnly)) {
                probe.remove();
                QSKIP("this file system lets this user write into a read-only folder");
            }
        } else if (failure == Failure::DiskFull) {
            sizeLimit.emplace(static_cast<rlim_t>(kOldFile.size() + 1));
        }
        const bool saved = taps ? Saver().SaveTapsAs() : Saver().SaveReportsAs();
        // The limit and the missing capability end before the checks, so the test's own output and
        // file access are not affected by them.
        sizeLimit.reset();
        withoutOverride.reset();
        // The folder has to be writable again before cleanup can delete what is in it, and this
        // comes before checks that may return.
        QFile::setPermissions(FFolder->path(), QFile::ReadOwner | QFile::WriteOwner |
                                                   QFile::ExeOwner | QFile::ReadUser |
                                                   QFile::WriteUser | QFile::ExeUser);

        QVERIFY(!saved);
        // The reports' suggestions are turned into a list of as many empty strings, because both
        // branches need one type and just the count matters. The dialog has to be asked once even
        // when it is cancelled.
        QCOMPARE((taps ? FTapsSuggested : QStringList(FSuggested.size(), {})).size(), 1);
        // Nothing lost: the reports stay in the window, an old file stays as
        // it was, and no half-written file is left behind.
        QCOMPARE(FForm->mmStat->toPlainText(), before);
        QCOMPARE(Entries(FFolder->path()), entriesBefore);
        if (oldFile) {
            QCOMPARE(Contents(target), kOldFile);
        }
        if (failure == Failure::Cancelled) {
            QCOMPARE(FErrors, QStringList());
        } else {
            // The message names the file and says why.
            QCOMPARE(FErrors.size(), 1);
            QVERIFY2(FErrors.constFirst().contains(target), qPrintable(FErrors.constFirst()));
            // The limit gives EFBIG, whose text says "too large". The first letter of "Permission"
            // is left out so that its case does not matter.
            const QString why = failure == Failure::DiskFull ? QStringLiteral("too large")
                                                             : QStringLiteral("ermission denied");
            QVERIFY2(FErrors.constFirst().contains(why), qPrintable(FErrors.constFirst()));
        }
    }
};

} // namespace pulmetra

// Creates the application object and runs the private slots, with init and cleanup around each
// test row. The moc file is included below because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_MAIN(pulmetra::ReportSaverTest)
#include "ReportSaverTest.moc"
