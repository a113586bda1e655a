// SPDX-License-Identifier: GPL-3.0-or-later
// Show Chart and the chart window, offscreen, with the window's clock in the
// test's hands: which sample it shows, following a sample live, resizing,
// and saving as PNG or SVG.
#include "ui/ChartWindow.h"

#include "capture/TapArchive.h"
#include "ui/ChartLink.h"
#include "ui/FrmMain.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace pulmetra {

namespace {

// Three samples of 5, 4 and 6 taps, each ended by a poll after the pause;
// sample 2 has a doubled tap.
const std::vector<std::vector<std::int64_t>> kSamples = {
    {0, 600, 1150, 1800, 2350}, {0, 500, 1000, 1100}, {0, 400, 800, 1200, 1600, 2000}};
// Lines per report, its leading empty line included.
constexpr int kReportLines = 9;

} // namespace

// Qt Test runs the slots on one object, with init and cleanup around each run, data rows included,
// so every run has a main window of its own. The helpers play the user by calling the form's
// handlers directly after moving FNow. No test waits for a pause to pass; the waits are for
// windows and pictures.
class ChartWindowTest : public QObject {
    Q_OBJECT

private:
    // The form reads this through the lambda given in init. It is not reset between tests, so
    // checks compare time differences or counts, not absolute times.
    std::int64_t FNow = 13'000'000'000'000;
    std::unique_ptr<TMainForm> FForm;

    TChartLink& Link() const { return *FForm->ChartLink(); }

    void Tap(const std::vector<std::int64_t>& offsets) {
        // Offsets count from the first tap, not from the one before, so the start is fixed before
        // FNow moves. Afterwards FNow stands at the last tap, where EndSample goes on.
        const std::int64_t start = FNow;
        for (const std::int64_t offset : offsets) {
            FNow = start + offset;
            FForm->btnTickClick();
        }
    }
    void EndSample() {
        // The poll comes 2001 after the last tap, which ends the sample. The further 1000
        // separates the next sample's first tap from that poll.
        FNow += 2001;
        FForm->tmTimerTimer();
        FNow += 1000;
    }
    // Waits for the picture of the window's present subject.
    static bool PictureOfSubject(TChartWindow& window) {
        // The picture can lag behind the subject, so the two are matched by the number of taps.
        // This tells one tap from the next, but not a live sample from the same sample finished,
        // whose count is equal.
        const auto shows = [&window] {
            const ChartData& data = window.PictureData();
            return !window.Picture().isNull() &&
                   data.deviationsMs.size() == window.Subject().times.size();
        };
        return QTest::qWaitFor(shows, 10'000);
    }

private slots: // NOLINT(readability-redundant-access-specifiers): moc needs it
    void init() {
        // The comma is the decimal separator that the titles and subtitles are checked for.
        FForm = std::make_unique<TMainForm>([this] { return FNow; }, ",");
        FForm->show();
        QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
    }

    void cleanup() { FForm.reset(); }

    void nothingToShowBeforeTheFirstTap() {
        QCOMPARE(Link().ShowChart(std::nullopt), nullptr);
        QWidget* viewport = FForm->mmStat->viewport();
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20),
                                viewport->mapToGlobal(QPoint(20, 20)));
        // The event is handled before sendEvent returns and the menu does not block, so it can be
        // looked up as the active popup straight away.
        QApplication::sendEvent(viewport, &event);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu != nullptr);
        auto* action = menu->findChild<QAction*>(QStringLiteral("actShowChart"));
        QVERIFY(action != nullptr);
        QVERIFY(!action->isEnabled());
        menu->close();
    }

    void showsTheSampleOfTheReportLine_data() {
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("sample");
        QTest::newRow("first report's empty line") << 0 << 1;
        QTest::newRow("first report's last line") << kReportLines - 1 << 1;
        QTest::newRow("second report's first line") << kReportLines << 2;
        QTest::newRow("third report's BPM") << 2 * kReportLines + 3 << 3;
        QTest::newRow("below the reports: the last") << 100 << 3;
        QTest::newRow("no line: the last") << -1 << 3;
    }
    void showsTheSampleOfTheReportLine() {
        QFETCH(int, line);
        QFETCH(int, sample);
        // All three samples are taken for each row, so a wrong choice shows up as another sample's
        // number, tap count and length.
        for (const auto& offsets : kSamples) {
            Tap(offsets);
            EndSample();
        }
        // The row's -1 is passed as no line at all, not as a line number.
        TChartWindow* window = Link().ShowChart(line >= 0 ? std::optional(line) : std::nullopt);
        QVERIFY(window != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const auto index = static_cast<std::size_t>(sample - 1);
        QCOMPARE(window->Subject().sampleNumber, static_cast<std::size_t>(sample));
        QCOMPARE(window->Subject().times.size(), kSamples[index].size());
        QCOMPARE(window->Subject().times.back() - window->Subject().times.front(),
                 kSamples[index].back());
        QVERIFY(!window->Subject().live);
        QVERIFY(PictureOfSubject(*window));
        QVERIFY(window->windowTitle().contains(QStringLiteral("Sample %1:").arg(sample)));
        QVERIFY(
            window->windowTitle().contains(QStringLiteral("%1 taps").arg(kSamples[index].size())));
        // The BPM as the report has it, with the window's separator.
        if (sample == 1) {
            // Five taps span four intervals in 2350 ms: 4 * 60000 / 2350 = 102.13.
            QVERIFY(window->windowTitle().contains(QStringLiteral("102,13 BPM")));
        }
        const std::vector<TapFlag>& marks = window->PictureData().marks;
        // Sample 2 has intervals of 500, 500 and 100, and just one of its taps may be marked as
        // doubled. The other samples must have no such mark.
        QCOMPARE(std::count(marks.begin(), marks.end(), TapFlag::Doubled), sample == 2 ? 1 : 0);
    }

    void contextMenuOpensTheChart() {
        Tap(kSamples[0]);
        EndSample();
        QWidget* viewport = FForm->mmStat->viewport();
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 5),
                                viewport->mapToGlobal(QPoint(20, 5)));
        QApplication::sendEvent(viewport, &event);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu != nullptr);
        auto* action = menu->findChild<QAction*>(QStringLiteral("actShowChart"));
        // The same action was disabled before the first tap; a finished sample enables it.
        QVERIFY(action != nullptr && action->isEnabled());
        action->trigger();
        menu->close();
        QVERIFY(Link().Window() != nullptr);
        QCOMPARE(Link().Window()->Subject().sampleNumber, 1U);
    }

    // Each tap redraws the open window with the sample so far; from the
    // third on with the live estimate and its band; the end of the sample
    // turns it into the finished sample's chart. The main window stays as
    // it was.
    void followsTheSampleLive() {
        // The chart is opened on a finished sample first, so the taps below must also switch it
        // from sample 1 to sample 2.
        Tap(kSamples[0]);
        EndSample();
        TChartWindow* window = Link().ShowChart(std::nullopt);
        QVERIFY(window != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QString mainTitle = FForm->windowTitle();
        const QSize mainSize = FForm->size();

        // Tap is not used here because the window is checked after every single tap.
        const std::int64_t start = FNow;
        const std::vector<std::int64_t> offsets = {0, 510, 990, 1500, 2020};
        for (std::size_t i = 0; i < offsets.size(); ++i) {
            FNow = start + offsets[i];
            FForm->btnTickClick();
            // The subject is already up to date when the click returns; only the picture has to be
            // waited for.
            QVERIFY(window->Subject().live);
            QCOMPARE(window->Subject().sampleNumber, 2U);
            QCOMPARE(window->Subject().times.size(), i + 1);
            QVERIFY(PictureOfSubject(*window));
            const ChartData& data = window->PictureData();
            QVERIFY(QString::fromStdString(data.title).contains(QStringLiteral("capturing")));
            // At i = 2 there are three taps and so two intervals. The pattern asks for the form of
            // the estimate, one decimal on each side with a comma, and leaves its value open.
            if (i + 1 >= 3) {
                // "119,0 ± 1,2 BPM", as the terminal shows it.
                QVERIFY2(QString::fromStdString(data.subtitle)
                             .contains(QRegularExpression(
                                 QStringLiteral("\\d+,\\d \u00b1 \\d+,\\d BPM"))),
                         data.subtitle.c_str());
                QVERIFY(data.tactBand.has_value());
                // Both comparisons are strict, so a band of no width would fail. The has_value
                // check before it must come first, as the optionals are read here without one.
                QVERIFY(data.tactBand->lowMs < *data.tactMs &&
                        *data.tactMs < data.tactBand->highMs);
            } else {
                QVERIFY(data.subtitle.empty());
            }
        }
        EndSample();
        QVERIFY(!window->Subject().live);
        QCOMPARE(window->Subject().sampleNumber, 2U);
        // PictureOfSubject would not do here: the finished sample has the same five taps, so the
        // last live picture would pass at once. The titles tell them apart, and the subtitle with
        // the live estimate must be gone.
        QVERIFY(QTest::qWaitFor(
            [window] {
                return window->PictureData().subtitle.empty() &&
                       !window->PictureData().title.empty() &&
                       window->PictureData().title.find("capturing") == std::string::npos;
            },
            10'000));
        QCOMPARE(FForm->windowTitle(), mainTitle);
        QCOMPARE(FForm->size(), mainSize);
        // Two reports of nine lines make 18, so following live has added no line of its own to the
        // text.
        QCOMPARE(FForm->mmStat->document()->blockCount(), 2 * kReportLines);
    }

    void redrawsAtTheNewSize() {
        Tap(kSamples[2]);
        EndSample();
        TChartWindow* window = Link().ShowChart(std::nullopt);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(PictureOfSubject(*window));
        window->resize(640, 420);
        // The picture is drawn again some time after the resize, hence the wait. It takes the full
        // width of the window but not its full height.
        QVERIFY(QTest::qWaitFor(
            [window] {
                return window->Picture().width() == 640 && window->Picture().height() < 420;
            },
            10'000));
        QVERIFY(window->Picture().height() > 300);
        // Not below a size the chart can be read at.
        window->resize(50, 50);
        // Qt holds a resize to the minimum size within the call, so the window's size can be
        // checked without waiting.
        QVERIFY(window->width() >= 300 && window->height() >= 250);
    }

    void savesAsPngOrSvg() {
        Tap(kSamples[1]);
        EndSample();
        TChartWindow* window = Link().ShowChart(std::nullopt);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // The callbacks below refer to these locals. Setting answer before each save decides what
        // the replaced dialog returns, and suggested and errors collect what the window passed in.
        // They are valid only while this test runs.
        std::optional<ChartSaveChoice> answer;
        QList<ChartSaveChoice> suggested;
        QStringList errors;
        window->SetSaveEnvironment({[&](QWidget*, const ChartSaveChoice& suggestion) {
                                        suggested << suggestion;
                                        return answer;
                                    },
                                    [&](QWidget*, const QString& message) { errors << message; }});

        answer = ChartSaveChoice{folder.filePath(QStringLiteral("c.png")), ChartFileFormat::Png};
        QVERIFY(window->SaveChartAs());
        // The suggested name carries the number of the sample shown.
        QVERIFY(suggested.constLast().path.endsWith(QStringLiteral("pulmetra-chart-sample-1.png")));
        QFile png(answer->path);
        QVERIFY(png.open(QIODevice::ReadOnly));
        // These eight bytes are the signature every PNG file starts with, so the content is
        // checked and not just the name.
        QVERIFY(png.readAll().startsWith("\x89PNG\r\n\x1a\n"));

        answer = ChartSaveChoice{folder.filePath(QStringLiteral("c.svg")), ChartFileFormat::Svg};
        // The suggestion is made before the Svg answer is given, so it still has the type and
        // folder of the first save.
        QVERIFY(window->SaveChartAs());
        // The next save starts in the same folder and type.
        QCOMPARE(suggested.constLast().format, ChartFileFormat::Png);
        QVERIFY(suggested.constLast().path.startsWith(folder.path()));
        QFile svg(answer->path);
        QVERIFY(svg.open(QIODevice::ReadOnly));
        const QByteArray text = svg.readAll();
        QVERIFY(text.startsWith("<?xml") && text.contains("</svg>"));
        // Neither of the two successful saves may have reported anything.
        QCOMPARE(errors, QStringList());

        // A folder where the file should be: nothing written, and why.
        answer = ChartSaveChoice{folder.path(), ChartFileFormat::Svg};
        QVERIFY(!window->SaveChartAs());
        QCOMPARE(errors.size(), 1);
        QVERIFY(
            errors.constFirst().startsWith(QStringLiteral("The chart could not be saved to \"")));
        // The opening words with their quote take 33 characters and a closing quote one more. More
        // than 40 beyond the path therefore means that a reason follows.
        QVERIFY(errors.constFirst().size() > folder.path().size() + 40);

        // Cancelled: nothing happens.
        answer.reset();
        // An empty answer makes the save return false like a failure, but the error count stays at
        // the one from before.
        QVERIFY(!window->SaveChartAs());
        QCOMPARE(errors.size(), 1);
    }

    // Closing the chart leaves the main window and the engine as they were;
    // Show Chart opens a new one.
    void closingTheChartLeavesTheWindow() {
        Tap(kSamples[0]);
        EndSample();
        TChartWindow* window = Link().ShowChart(std::nullopt);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->close();
        // The link lets go of the window only once events have run, so this has to be retried. The
        // pointer window is not used after the close.
        QTRY_VERIFY(Link().Window() == nullptr);
        Tap(kSamples[1]);
        EndSample();
        // The second sample is tapped and ended with no chart open, and capturing must still stop
        // as usual.
        QVERIFY(!FForm->Capture().Capturing());
        QVERIFY(Link().ShowChart(std::nullopt) != nullptr);
        // The new window shows the sample taken while the chart was closed, not the one the old
        // window had.
        QCOMPARE(Link().Window()->Subject().sampleNumber, 2U);
    }
};

} // namespace pulmetra

// This makes a main that sets up a QApplication and runs the slots. The class is declared in a
// source file, so its moc output has to be included here to be compiled.
QTEST_MAIN(pulmetra::ChartWindowTest)
#include "ChartWindowTest.moc"
