// SPDX-License-Identifier: GPL-3.0-or-later
// Saving the report area under QT_QPA_PLATFORM=offscreen, with the file
// dialog and the message box answered by the test: the context menu, the
// bytes of the file, and failures that must lose nothing.

#include "ui/ReportSaver.h"

#include "ui/FrmMain.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <cstdint>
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

const QByteArray kOldFile = "reports saved earlier\n";

// Root passes every permission check: for the length of a test, this thread
// gives up the capability that lets it write into a read-only folder.
class WithoutPermissionOverride {
public:
    WithoutPermissionOverride() {
        syscall(SYS_capget, &FHeader, FSaved);
        __user_cap_data_struct reduced[_LINUX_CAPABILITY_U32S_3];
        std::copy(std::begin(FSaved), std::end(FSaved), std::begin(reduced));
        reduced[0].effective &= ~(1U << CAP_DAC_OVERRIDE);
        syscall(SYS_capset, &FHeader, reduced);
    }
    ~WithoutPermissionOverride() { syscall(SYS_capset, &FHeader, FSaved); }
    WithoutPermissionOverride(const WithoutPermissionOverride&) = delete;
    WithoutPermissionOverride& operator=(const WithoutPermissionOverride&) = delete;

private:
    __user_cap_header_struct FHeader{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct FSaved[_LINUX_CAPABILITY_U32S_3]{};
};

// Writes beyond a few bytes fail, as they do on a full disk (with EFBIG
// instead of ENOSPC, but at the same point: midway through the file).
class WithFileSizeLimit {
public:
    explicit WithFileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &FSaved);
        FSignal = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limited{bytes, FSaved.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limited);
    }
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

enum class Failure { Cancelled, ReadOnlyFolder, DiskFull };

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The menu's items as a user reads them: no mnemonic, no shortcut.
QStringList ItemTexts(const QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions()) {
        if (!action->isSeparator()) {
            texts << action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
        }
    }
    return texts;
}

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

Q_DECLARE_METATYPE(pulmetra::Failure)

namespace pulmetra {

class ReportSaverTest : public QObject {
    Q_OBJECT

private:
    std::int64_t FNow = 13'000'000'000'000;
    std::unique_ptr<TMainForm> FForm;
    std::unique_ptr<QTemporaryDir> FFolder;
    // What the dialog is asked and answers, and what the message box shows.
    QStringList FSuggested;
    QString FAnswer;
    QStringList FErrors;

    TReportSaver& Saver() const { return *FForm->mmStat->findChild<TReportSaver*>(); }
    QString InFolder(const QString& name) const { return FFolder->filePath(name); }

    // The worked example, then a single stroke, each ended by a poll after
    // the pause.
    void TapTwoSamples() {
        const std::int64_t start = FNow;
        for (const std::int64_t offset : {0, 600, 1150, 1800, 2350}) {
            FNow = start + offset;
            FForm->btnTickClick();
        }
        for (int sample = 0; sample < 2; ++sample) {
            FNow += 2001;
            FForm->tmTimerTimer();
            if (sample == 0) {
                FForm->btnTickClick();
            }
        }
    }

    void PressCtrlS() {
        QTest::simulateEvent(FForm->windowHandle(), true, Qt::Key_S, Qt::ControlModifier,
                             QStringLiteral("\x13"), false);
        QTest::simulateEvent(FForm->windowHandle(), false, Qt::Key_S, Qt::ControlModifier,
                             QStringLiteral("\x13"), false);
    }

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
        FForm = std::make_unique<TMainForm>([this] { return FNow; }, "\u066b");
        FFolder = std::make_unique<QTemporaryDir>();
        QVERIFY(FFolder->isValid());
        FSuggested.clear();
        FErrors.clear();
        FAnswer = InFolder(QStringLiteral("reports.txt"));
        Saver().SetEnvironment({
            [this](QWidget*, const QString& suggested) {
                FSuggested << suggested;
                return FAnswer;
            },
            [this](QWidget*, const QString& message) { FErrors << message; },
            [] { return QDate(2012, 3, 14); },
        });
        FForm->show();
        QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
        TapTwoSamples();
    }

    void cleanup() {
        FForm.reset();
        FFolder.reset();
    }

    void contextMenuOffersCopySelectAllAndSave() {
        QMenu* menu = OpenContextMenu();
        QVERIFY(menu != nullptr);
        QCOMPARE(ItemTexts(*menu),
                 QStringList({QStringLiteral("Copy"), QStringLiteral("Select All"),
                              QStringLiteral("Save Reports As\u2026")}));
        QAction* save = Item(*menu, QStringLiteral("Save Reports As\u2026"));
        QCOMPARE(save->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
        // Nothing is selected yet: nothing to copy.
        QVERIFY(!Item(*menu, QStringLiteral("Copy"))->isEnabled());
        QVERIFY(Item(*menu, QStringLiteral("Select All"))->isEnabled());

        Item(*menu, QStringLiteral("Select All"))->trigger();
        menu->close();
        QCOMPARE(FForm->mmStat->textCursor().selectedText().size(),
                 FForm->mmStat->toPlainText().size());
        menu = OpenContextMenu();
        QVERIFY(menu != nullptr);
        QVERIFY(Item(*menu, QStringLiteral("Copy"))->isEnabled());

        Item(*menu, QStringLiteral("Save Reports As\u2026"))->trigger();
        menu->close();
        QCOMPARE(FSuggested.size(), 1);
        QCOMPARE(Contents(InFolder(QStringLiteral("reports.txt"))), kReportFile);
    }

    void ctrlSSavesEveryLineAsUtf8() {
        const QString before = FForm->mmStat->toPlainText();
        PressCtrlS();
        QCOMPARE(FSuggested.size(), 1);
        QCOMPARE(QFileInfo(FSuggested.constFirst()).fileName(),
                 QStringLiteral("pulmetra-reports-2012-03-14.txt"));
        QCOMPARE(FErrors, QStringList());
        QCOMPARE(Contents(InFolder(QStringLiteral("reports.txt"))), kReportFile);
        QCOMPARE(Entries(FFolder->path()), QStringList({QStringLiteral("reports.txt")}));
        QCOMPARE(FForm->mmStat->toPlainText(), before);

        // Saving again replaces the file, and the dialog starts in the folder
        // saved to last.
        FNow += 10'000;
        FForm->btnTickClick();
        FNow += 2001;
        FForm->tmTimerTimer();
        PressCtrlS();
        QCOMPARE(FSuggested.size(), 2);
        QCOMPARE(QFileInfo(FSuggested.at(1)).absolutePath(),
                 QFileInfo(FFolder->path()).absoluteFilePath());
        QCOMPARE(Contents(InFolder(QStringLiteral("reports.txt"))),
                 kReportFile + "\nSingle stroke sample, ignoring.\n");
    }

    void anEmptyAreaSavesAnEmptyFile() {
        FForm = std::make_unique<TMainForm>([this] { return FNow; }, ".");
        Saver().SetEnvironment({[this](QWidget*, const QString&) { return FAnswer; },
                                [this](QWidget*, const QString& message) { FErrors << message; },
                                [] { return QDate(2012, 3, 14); }});
        QVERIFY(Saver().SaveReportsAs());
        QCOMPARE(Contents(FAnswer), QByteArray());
    }

    void failuresLoseNothing_data() {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<bool>("oldFile");

        for (const bool oldFile : {false, true}) {
            const char* target = oldFile ? "over an old file" : "to a new file";
            QTest::addRow("cancelled dialog, %s", target) << Failure::Cancelled << oldFile;
            QTest::addRow("read-only folder, %s", target) << Failure::ReadOnlyFolder << oldFile;
            QTest::addRow("disk full midway, %s", target) << Failure::DiskFull << oldFile;
        }
    }

    void failuresLoseNothing() {
        QFETCH(Failure, failure);
        QFETCH(bool, oldFile);

        const QString target = InFolder(QStringLiteral("reports.txt"));
        if (oldFile) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(kOldFile), kOldFile.size());
        }
        const QStringList entriesBefore = Entries(FFolder->path());
        const QString before = FForm->mmStat->toPlainText();
        if (failure == Failure::Cancelled) {
            FAnswer.clear();
        }

        std::optional<WithoutPermissionOverride> withoutOverride;
        std::optional<WithFileSizeLimit> sizeLimit;
        if (failure == Failure::ReadOnlyFolder) {
            QVERIFY(QFile::setPermissions(FFolder->path(), QFile::ReadOwner | QFile::ExeOwner |
                                                               QFile::ReadUser | QFile::ExeUser));
            withoutOverride.emplace();
            if (QFile probe(InFolder(QStringLiteral("probe"))); probe.open(QIODevice::WriteOnly)) {
                probe.remove();
                QSKIP("this file system lets this user write into a read-only folder");
            }
        } else if (failure == Failure::DiskFull) {
            sizeLimit.emplace(static_cast<rlim_t>(kOldFile.size() + 1));
        }
        const bool saved = Saver().SaveReportsAs();
        sizeLimit.reset();
        withoutOverride.reset();
        QFile::setPermissions(FFolder->path(), QFile::ReadOwner | QFile::WriteOwner |
                                                   QFile::ExeOwner | QFile::ReadUser |
                                                   QFile::WriteUser | QFile::ExeUser);

        QVERIFY(!saved);
        QCOMPARE(FSuggested.size(), 1);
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
            const QString why = failure == Failure::DiskFull ? QStringLiteral("too large")
                                                             : QStringLiteral("ermission denied");
            QVERIFY2(FErrors.constFirst().contains(why), qPrintable(FErrors.constFirst()));
        }
    }
};

} // namespace pulmetra

QTEST_MAIN(pulmetra::ReportSaverTest)
#include "ReportSaverTest.moc"
