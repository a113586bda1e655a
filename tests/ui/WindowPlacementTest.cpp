// SPDX-License-Identifier: GPL-3.0-or-later
// Where the window opens: the placement as a table, and the real window on
// the screen the offscreen platform is given (QT_QPA_PLATFORM, QT_SCALE_FACTOR),
// where it must end up at PULMETRA_EXPECTED_POSITION (default 317,107).

#include "ui/WindowPlacement.h"

#include "ui/FrmMain.h"

#include <QScreen>
#include <QTest>
#include <QWindow>

namespace pulmetra {

// Checks the placement in two ways. The table rows pass an area, a wanted corner and a frame size
// to PlaceWithin and compare the corner it returns, with no window involved. The last test shows a
// real TMainForm and checks its position, its client size and that its whole frame lies on the
// screen.
class WindowPlacementTest : public QObject {
    Q_OBJECT

private slots: // NOLINT(readability-redundant-access-specifiers): moc needs it
    // Qt Test pairs this with placeWithin by the _data suffix and runs that once per row. Values
    // are streamed in column order, and QFETCH finds them by column name and type, so both must
    // stay in step.
    void placeWithin_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("wanted");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QPoint>("expected");

        const QRect screen(0, 0, 1024, 768);
        const QSize window(282, 537);
        QTest::newRow("fits where wanted")
            << screen << QPoint(317, 107) << window << QPoint(317, 107);
        // 317 + 282 = 599 and 107 + 537 = 644: the frame touches both far edges and still must not
        // move.
        QTest::newRow("fits exactly")
            << QRect(0, 0, 599, 644) << QPoint(317, 107) << window << QPoint(317, 107);
        QTest::newRow("one pixel too low")
            << QRect(0, 0, 599, 643) << QPoint(317, 107) << window << QPoint(317, 106);
        // The right edge would be at 599, so x falls back to 500 - 282 = 218; y has room and
        // stays.
        QTest::newRow("too far right")
            << QRect(0, 0, 500, 768) << QPoint(317, 107) << window << QPoint(218, 107);
        QTest::newRow("left of and above the area")
            << QRect(100, 200, 800, 700) << QPoint(50, 20) << window << QPoint(100, 200);
        QTest::newRow("panel at the top")
            << QRect(0, 30, 1024, 738) << QPoint(317, 0) << window << QPoint(317, 30);
        // Coordinates span all screens: 317 lies left of this area, which begins at 1024.
        QTest::newRow("second screen to the right")
            << QRect(1024, 0, 1280, 1024) << QPoint(317, 107) << window << QPoint(1024, 107);
        // Taller than the area: the title bar stays on the screen.
        QTest::newRow("taller than the area")
            << QRect(0, 0, 640, 512) << QPoint(317, 107) << QSize(278, 521) << QPoint(317, 0);
        // Aligning the far edges would give x = 210 - 282 = -72, left of the area; the near corner
        // wins on both axes.
        QTest::newRow("larger both ways")
            << QRect(10, 20, 200, 300) << QPoint(317, 107) << window << QPoint(10, 20);
    }

    void placeWithin() {
        QFETCH(QRect, available);
        QFETCH(QPoint, wanted);
        QFETCH(QSize, frame);
        QFETCH(QPoint, expected);
        QCOMPARE(PlaceWithin(available, wanted, frame), expected);
    }

    void windowOpensWithinTheScreen() {
        TMainForm form;
        form.show();
        // The frame is read below, so the window must be on the platform first.
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        QPoint expected(317, 107);
        const QList<QByteArray> given = qgetenv("PULMETRA_EXPECTED_POSITION").split(',');
        // An unset variable splits into a single empty item, which leaves the default.
        if (given.size() == 2) {
            expected = QPoint(given[0].toInt(), given[1].toInt());
        }
        // pos() is the corner of the frame, while size() leaves the frame out.
        QCOMPARE(form.pos(), expected);
        QCOMPARE(form.size(), QSize(272, 503));
        const QRect frame = form.frameGeometry();
        // Without a frame, the containment check below would cover the client area alone.
        QVERIFY(frame.size() != form.size()); // the platform gives a frame
        QVERIFY2(form.screen()->availableGeometry().contains(frame),
                 qPrintable(QStringLiteral("frame %1,%2 %3x%4 on a screen of %5x%6")
                                .arg(frame.x())
                                .arg(frame.y())
                                .arg(frame.width())
                                .arg(frame.height())
                                .arg(form.screen()->availableGeometry().width())
                                .arg(form.screen()->availableGeometry().height())));
    }
};

} // namespace pulmetra

QTEST_MAIN(pulmetra::WindowPlacementTest)
#include "WindowPlacementTest.moc"
