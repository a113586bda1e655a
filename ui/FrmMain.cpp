// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/FrmMain.h"

#if PULMETRA_WITH_CHART
#include "ui/ChartLink.h"
#endif
#include "ui/KeyRepeatFilter.h"
#include "ui/PressTimes.h"
#include "ui/ReportSaver.h"
#include "ui/TickButton.h"
#include "ui/WindowPlacement.h"

#include <QCloseEvent>
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <utility>

namespace pulmetra {

namespace {

// "MS Sans Serif" at a height of -11 (8 pt) and -32 (24 pt) at 96 pixels per
// inch. Where the family is missing, the style hint lets the font matching
// fall back to the system's sans serif.
QFont FormFont(int pixelSize) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

constexpr int kFormFontPixels = 11;
constexpr int kDisplayFontPixels = 32;
// Green while capturing: pure green at half intensity.
const QColor kCapturingColour(0, 128, 0);

const QString kInstruction = QStringLiteral(
    "To start capturing press \"Tick\" or simply \"t\" key, and keep pressing at the beginning of "
    "each tact. Stop pressing when you're done and wait a bit. Repeat the process if necessary.");

QLabel* CreateLabel(QWidget* form, const char* name, const QString& caption, const QRect& bounds) {
    auto* label = new QLabel(caption, form);
    label->setObjectName(QLatin1String(name));
    // The text starts at the top left corner, whatever the label's height.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(bounds);
    return label;
}

// A label with automatic size on: the width follows the text, growing or
// shrinking to the right of a fixed left edge.
void AutoSize(QLabel* label) {
    label->resize(label->sizeHint().width(), label->height());
}

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

TMainForm::TMainForm(Clock clock, std::string decimalSeparator, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FClock(std::move(clock)), FDecimalSeparator(std::move(decimalSeparator)) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Pulmetra"));
    setFont(FormFont(kFormFontPixels));
    // Minimum = maximum size asks the window manager for a frame that cannot
    // be resized or maximised; the flags ask for a title and a close box only.
    setFixedSize(kClientWidth, kClientHeight);

    FPressTimes = new TPressTimes(FClock, this);
    // The session first: the components follow its samples. It shows nothing
    // until the first tick or poll.
    FormCreate();
    CreateComponents();
    // On the window itself, so that it sees every key before the widgets and
    // the shortcuts do.
    create();
    windowHandle()->installEventFilter(new TKeyRepeatFilter(this));
    // Installed last, so that it sees each event first, repeats included.
    windowHandle()->installEventFilter(FPressTimes);
    move(kPosition);
    KeepOnScreen(kPosition);
}

TMainForm::~TMainForm() {
    FormDestroy();
}

void TMainForm::CreateComponents() {
    Label1 = CreateLabel(this, "Label1", kInstruction, QRect(96, 8, 169, 81));
    Label1->setWordWrap(true);
    // Where the font that stands in for "MS Sans Serif" needs more lines,
    // the instruction grows downwards rather than lose its end.
    Label1->resize(Label1->width(),
                   std::max(Label1->height(), Label1->heightForWidth(Label1->width())));

    lbTimer = CreateLabel(this, "lbTimer", QStringLiteral("00:00:00.000"), QRect(8, 96, 257, 37));
    lbTimer->setFont(FormFont(kDisplayFontPixels));

    Label2 = CreateLabel(this, "Label2", QStringLiteral("Statistics:"), QRect(8, 136, 45, 13));
    AutoSize(Label2);

    lbTicks = CreateLabel(this, "lbTicks", QStringLiteral("0"), QRect(8, 48, 18, 37));
    lbTicks->setFont(FormFont(kDisplayFontPixels));
    AutoSize(lbTicks);

    btnTick = new TTickButton(QStringLiteral("&Tick"), this);
    btnTick->setObjectName(QStringLiteral("btnTick"));
    btnTick->SetPressTimes(FPressTimes);
    btnTick->setGeometry(8, 8, 75, 25);
    btnTick->setDefault(true);
    connect(btnTick, &QPushButton::clicked, this, &TMainForm::btnTickClick);

    mmStat = new QPlainTextEdit(this);
    mmStat->setObjectName(QStringLiteral("mmStat"));
    mmStat->setGeometry(8, 152, 257, 345);
    mmStat->setReadOnly(true);
    // Read-only but, as a read-only memo, with a caret that selects with the
    // keyboard (Ctrl+A, Shift+arrows) and copies (Ctrl+C).
    mmStat->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    mmStat->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmStat->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mmStat->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    mmStat->setTabChangesFocus(true);
    // Nothing is ever undone in it: keep no second copy of every report.
    mmStat->document()->setUndoRedoEnabled(false);
    // Its context menu and Ctrl+S save the reports to a file.
    auto* const saver = new TReportSaver(mmStat, FSession->History());
#if PULMETRA_WITH_CHART
    // And Show Chart opens a window of its own on a sample.
    FChartLink = new TChartLink(mmStat, Taps(), ChartTexts{FDecimalSeparator});
    FSession->AddObserver(*FChartLink);
#endif
    saver->ExtendMenu([this](QMenu& menu, const QPoint& position) {
        if (FChartLink != nullptr) {
            FChartLink->AddToMenu(menu, position);
        }
        AddTempoItems(menu);
    });

    // Tab order: btnTick 0, mmStat 1; the labels take no focus.
    setTabOrder(btnTick, mmStat);
    btnTick->setFocus(Qt::OtherFocusReason);

    tmTimer = new QTimer(this);
    tmTimer->setObjectName(QStringLiteral("tmTimer"));
    tmTimer->setInterval(TapCapture::kPollIntervalMs);
    tmTimer->setTimerType(Qt::PreciseTimer);
    connect(tmTimer, &QTimer::timeout, this, &TMainForm::tmTimerTimer);
    // Enabled from the start; its first expiry comes from the message loop,
    // after FormCreate.
    tmTimer->start();
}

void TMainForm::AddTempoItems(QMenu& menu) {
    if (!FSession->HasOutputs()) {
        return;
    }
    menu.addSeparator();
    QAction* const again = menu.addAction(tr("Send Tempo A&gain"));
    again->setObjectName(QStringLiteral("actSendTempoAgain"));
    again->setEnabled(FSession->CanSendAgain());
    connect(again, &QAction::triggered, this, [this] { FSession->SendAgain(); });
    const auto addFactor = [&](const QString& text, const char* name, TempoFactor factor) {
        QAction* const action = menu.addAction(text);
        action->setObjectName(QLatin1String(name));
        action->setCheckable(true);
        action->setChecked(FSession->Factor() == factor);
        connect(action, &QAction::triggered, this,
                [this, factor] { FSession->ToggleFactor(factor); });
    };
    // Checked, they go on for the samples to come; chosen again, they end.
    addFactor(tr("Send &Half Tempo"), "actSendHalfTempo", TempoFactor::Half);
    addFactor(tr("Send &Double Tempo"), "actSendDoubleTempo", TempoFactor::Double);
}

void TMainForm::FormCreate() {
    CaptureDisplay& display = *this;
    FSession = std::make_unique<CaptureSession>(display, FClock, FDecimalSeparator);
}

void TMainForm::FormDestroy() {
    // Drops a sample still being captured without a report.
    FSession.reset();
}

void TMainForm::btnTickClick() {
    // A key or a pointer press carries its own time; a click from code has
    // none and is stamped with the clock.
    FSession->TickCommand(btnTick->ClickPressTime());
}

void TMainForm::TickAt(std::int64_t pressTime) {
    FSession->TickCommand(pressTime);
}

void TMainForm::tmTimerTimer() {
    FSession->TimerPoll();
}

void TMainForm::LearnEventClock(std::uint64_t eventTime, std::int64_t seenAt) {
    FPressTimes->Learn(eventTime, seenAt);
}

void TMainForm::KeepOnScreen(const QPoint& wanted) {
    const QMargins frame = windowHandle()->frameMargins();
    FPlacedWithFrame = !frame.isNull();
    QScreen* screen = QGuiApplication::screenAt(wanted);
    if (screen == nullptr) {
        screen = this->screen();
    }
    const QPoint place = PlaceWithin(screen->availableGeometry(), wanted, size().grownBy(frame));
    if (place != pos()) {
        move(place);
    }
}

void TMainForm::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Under X11 the frame is known only once the window manager has framed
    // the shown window: then, once, the whole of it is brought within the
    // screen if it is not.
    if (!FPlacedWithFrame && isVisible() && !windowHandle()->frameMargins().isNull()) {
        KeepOnScreen(pos());
    }
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // Closing ends the program: no poll may end a sample and report it while
    // the message loop winds down.
    tmTimer->stop();
    QWidget::closeEvent(event);
}

void TMainForm::SetTimerText(std::string_view text) {
    lbTimer->setText(FromUtf8(text));
}

void TMainForm::SetTicksText(std::string_view text) {
    lbTicks->setText(FromUtf8(text));
    AutoSize(lbTicks);
}

void TMainForm::SetDisplayColour(DisplayColour colour) {
    QPalette palette;
    if (colour == DisplayColour::Green) {
        palette.setColor(QPalette::WindowText, kCapturingColour);
    }
    // A palette with no colour of its own gives the label back the normal
    // window-text colour of the style and theme.
    lbTimer->setPalette(palette);
    lbTicks->setPalette(palette);
}

void TMainForm::AppendReportLine(std::string_view line) {
    QTextCursor cursor(mmStat->document());
    cursor.movePosition(QTextCursor::End);
    // An empty document already holds one empty line: the first line goes
    // there, each further one after the last.
    if (FReportLines > 0) {
        cursor.insertBlock();
    }
    cursor.insertText(FromUtf8(line));
    ++FReportLines;
    // The newest line is in view after each append.
    QScrollBar* scrollBar = mmStat->verticalScrollBar();
    scrollBar->setValue(scrollBar->maximum());
}

} // namespace pulmetra
