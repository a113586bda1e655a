// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32/FrmMain.h"

#include "platform/FileIo.h"
#include "platform/WideText-win32.h"
#include "win32/ReportFileTypes.h"
#include "win32/TickKeys.h"

#include <algorithm>
#include <commdlg.h>
#include <shlobj.h>
#include <system_error>
#include <tuple>
#include <vector>

namespace pulmetra {

namespace {

// Runs the capture window on plain Win32 controls and passes what the user does to a
// CaptureSession, which writes back through the form's display methods. Create builds everything
// in a fixed order: window, controls, layout for the DPI, position, session, and last the poll
// timer. After that PreTranslate expects each queued message before the loop translates it, while
// WindowProc gets the dispatched ones and HandleMessage acts on them. A tick arrives either as a
// key in PreTranslate or as the button's BN_CLICKED, and both end in the session's TickCommand.
// FMousePress links the two paths: it holds the time of a mouse press until the click that the
// release makes.
constexpr wchar_t kClassName[] = L"PulmetraMainForm";
constexpr wchar_t kCaption[] = L"Pulmetra";
constexpr wchar_t kInstruction[] =
    L"To start capturing press \"Tick\" or simply \"t\" key, and keep pressing at the beginning "
    L"of each tact. Stop pressing when you're done and wait a bit. Repeat the process if "
    L"necessary.";
constexpr UINT_PTR kTimerId = 1;
// The button is the dialog's default: Enter on it is IDOK.
constexpr int kTickId = IDOK;
constexpr int kReportAreaId = 100;
// Menu ids start at 1 because TrackPopupMenu returns 0 when the menu is dismissed without a
// choice.
constexpr int kMenuCopy = 1;
constexpr int kMenuSelectAll = 2;
constexpr int kMenuSave = 3;
// Pure green at half intensity while capturing.
constexpr COLORREF kCapturingColour = RGB(0, 128, 0);
// No sizing border, so only a DPI change alters the layout. FrameSize must be given the same two
// style values as the window, or the client area comes out in another size.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
// Bit 30 of a key message's lParam is set when the key was already down before the message, which
// marks auto-repeat.
constexpr DWORD kRepeatBit = 1UL << 30U;

// Per-monitor DPI functions of Windows 10 and later, looked up once so the
// program still starts on older Windows.
using DpiForWindowFunction = UINT(WINAPI*)(HWND);
using AdjustForDpiFunction = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

// Null when this Windows does not export the function, so callers must test the result before
// calling it. GetModuleHandleW takes no reference on the library, so there is nothing to free.
template <typename Function> Function User32Function(const char* name) {
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): how loaders hand out code
    return user32 != nullptr
               ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name)))
               : nullptr;
}

int DpiOf(HWND window) {
    static const auto kDpiForWindow = User32Function<DpiForWindowFunction>("GetDpiForWindow");
    if (kDpiForWindow != nullptr) {
        if (const UINT dpi = kDpiForWindow(window); dpi != 0) {
            return static_cast<int>(dpi);
        }
    }
    // Reached where GetDpiForWindow is missing or returned 0. The device context's vertical DPI
    // serves instead, and 96 if even that is not positive.
    const HDC dc = GetDC(window);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(window, dc);
    return dpi > 0 ? dpi : form_layout::kBaseDpi;
}

// The height stays negative through scaling, so it keeps meaning the character height: -11 at 144
// dpi is -16.5, which rounds away from zero to -17.
FontHandle MakeFont(int height, int dpi) {
    LOGFONTW font{};
    font.lfHeight = ScaleToDpi(height, dpi);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = DEFAULT_QUALITY;
    font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    wcscpy_s(font.lfFaceName, L"MS Sans Serif");
    return FontHandle(CreateFontIndirectW(&font));
}

// The control starts at zero size in the corner; ApplyDpi gives it its bounds and font, so that
// must run before the window is shown.
HWND CreateControl(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style,
                   DWORD exStyle, int id) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a child's id travels as its menu handle
    return CreateWindowExW(exStyle, className, text,
                           WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), nullptr);
}

// The extra character is room for the terminator that GetWindowTextW writes but does not count.
// For "00:00:00.000" the buffer holds 13 characters and is cut back to 12.
std::wstring TextOf(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The part before the last separator of either kind, without the separator: "C:\Reports\a.txt"
// gives "C:\Reports". A bare file name gives an empty string.
std::wstring FolderOf(const std::wstring& path) {
    const std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator);
}

// Documents, where no save has worked yet.
std::wstring DefaultFolder() {
    wchar_t folder[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, folder) == S_OK) {
        return folder;
    }
    // Empty makes SaveReportsAs pass no initial directory, which leaves the choice to the dialog.
    return {};
}

} // namespace

TMainForm::TMainForm(Clock clock, std::string decimalSeparator, MessageTimes times)
    : FClock(std::move(clock)), FDecimalSeparator(std::move(decimalSeparator)),
      FTimes(std::move(times)) {}

// FHandle is null if Create never made the window, or once WM_NCDESTROY has come. Otherwise
// DestroyWindow sends its messages to this object before it returns, while the members are still
// alive.
TMainForm::~TMainForm() {
    if (FHandle != nullptr) {
        DestroyWindow(FHandle);
    }
}

bool TMainForm::Create(HINSTANCE instance, int showCommand) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &TMainForm::WindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                        GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), 0));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a system colour as a brush, as Windows takes it
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    windowClass.lpszClassName = kClassName;
    // A class that is already registered, as by an earlier form in this process, is as good as a
    // new one; any other failure ends Create.
    if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return false;
    }
    // Hidden until laid out for the DPI of the monitor it lands on.
    FHandle = CreateWindowExW(kExStyle, kClassName, kCaption, kStyle, form_layout::kPosition.x,
                              form_layout::kPosition.y, form_layout::kClientSize.width,
                              form_layout::kClientSize.height, nullptr, nullptr, instance, this);
    if (FHandle == nullptr) {
        return false;
    }
    // The order matters: ApplyDpi sizes the controls made here and stores the DPI, and
    // PlaceOnScreen needs that DPI for the frame's size.
    CreateComponents();
    ApplyDpi(DpiOf(FHandle));
    PlaceOnScreen();
    FormCreate();
    ShowWindow(FHandle, showCommand);
    UpdateWindow(FHandle);
    SetFocus(btnTick);
    // Enabled from the start; its first expiry comes from the message loop.
    SetTimer(FHandle, kTimerId, static_cast<UINT>(TapCapture::kPollIntervalMs), nullptr);
    return true;
}

// Creation order is also the tab order, so the button comes before the report area. The labels
// have no WS_TABSTOP and are passed over.
void TMainForm::CreateComponents() {
    using form_layout::Control;
    Label1 = CreateControl(FHandle, L"STATIC", kInstruction, SS_LEFT | SS_NOPREFIX, 0, -1);
    lbTimer =
        CreateControl(FHandle, L"STATIC", L"00:00:00.000", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, -1);
    Label2 =
        CreateControl(FHandle, L"STATIC", L"Statistics:", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, -1);
    lbTicks = CreateControl(FHandle, L"STATIC", L"0", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, -1);
    btnTick =
        CreateControl(FHandle, L"BUTTON", L"&Tick", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, kTickId);
    mmStat = CreateControl(FHandle, L"EDIT", L"",
                           ES_MULTILINE | ES_READONLY | ES_WANTRETURN | ES_AUTOVSCROLL |
                               WS_VSCROLL | WS_TABSTOP,
                           WS_EX_CLIENTEDGE, kReportAreaId);
    // As much text as memory holds, not the 32 K characters of the default.
    SendMessageW(mmStat, EM_SETLIMITTEXT, 0, 0);
    // Its context menu is the window's: Copy, Select All, Save Reports As….
    SetWindowLongPtrW(mmStat, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // From here on the edit control's messages go to ReportAreaProc, which reads the form from the
    // user data without a test, so the pointer has to be stored first. The previous procedure is
    // kept because that function hands nearly everything on to it.
    FReportAreaDefault = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        mmStat, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TMainForm::ReportAreaProc)));
}

// Lays the whole window out for one DPI, both at creation and whenever WM_DPICHANGED reports
// another. It sets the window's size but not its position, which is left to the caller.
void TMainForm::ApplyDpi(int dpi) {
    using form_layout::Control;
    // Stored first, since FrameSize below and later SetTicksText scale by it.
    FDpi = dpi;
    FFormFont = MakeFont(form_layout::kFormFontHeight, dpi);
    FDisplayFont = MakeFont(form_layout::kDisplayFontHeight, dpi);
    const auto place = [dpi](HWND control, Control which) {
        const PixelRect bounds = ScaleToDpi(form_layout::Bounds(which), dpi);
        SetWindowPos(control, nullptr, bounds.left, bounds.top, bounds.width, bounds.height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    };
    for (const auto& [control, which, font] :
         {std::tuple{Label1, Control::Label1, FFormFont.Get()},
          std::tuple{lbTimer, Control::lbTimer, FDisplayFont.Get()},
          std::tuple{Label2, Control::Label2, FFormFont.Get()},
          std::tuple{lbTicks, Control::lbTicks, FDisplayFont.Get()},
          std::tuple{btnTick, Control::btnTick, FFormFont.Get()},
          std::tuple{mmStat, Control::mmStat, FFormFont.Get()}}) {
        // The font and the bounds must both be set before the fitting below: FitToText and
        // GrowToText measure with the font the control reports, and GrowToText wraps at the
        // control's width.
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        place(control, which);
    }
    // Where the font that stands in for "MS Sans Serif" needs more lines,
    // the instruction grows downwards rather than lose its end.
    GrowToText(Label1, ScaleToDpi(form_layout::Bounds(Control::Label1).height, dpi));
    // Automatic size: the width follows the text, from a fixed left edge.
    FitToText(Label2, ScaleToDpi(form_layout::Bounds(Control::Label2).height, dpi));
    FitToText(lbTicks, ScaleToDpi(form_layout::Bounds(Control::lbTicks).height, dpi));
    const PixelSize frame = FrameSize();
    SetWindowPos(FHandle, nullptr, 0, 0, frame.width, frame.height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The outer size that leaves the scaled client area free. At 144 dpi, 272 by 503 becomes 408 by
// 755 before caption and borders are added. The adjusting call moves left and top below zero, so
// the size is taken from the differences.
PixelSize TMainForm::FrameSize() const {
    static const auto kAdjustForDpi =
        User32Function<AdjustForDpiFunction>("AdjustWindowRectExForDpi");
    RECT frame{0, 0, ScaleToDpi(form_layout::kClientSize.width, FDpi),
               ScaleToDpi(form_layout::kClientSize.height, FDpi)};
    if (kAdjustForDpi != nullptr) {
        kAdjustForDpi(&frame, kStyle, FALSE, kExStyle, static_cast<UINT>(FDpi));
    } else {
        AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
    }
    return {frame.right - frame.left, frame.bottom - frame.top};
}

// The wanted corner scales with the DPI: (317, 107) becomes (476, 161) at 144 dpi. The work area
// leaves out the taskbar, and its left and top need not be zero on a second monitor.
void TMainForm::PlaceOnScreen() {
    const PixelPoint wanted{ScaleToDpi(form_layout::kPosition.x, FDpi),
                            ScaleToDpi(form_layout::kPosition.y, FDpi)};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromPoint(POINT{wanted.x, wanted.y}, MONITOR_DEFAULTTONEAREST),
                    &monitor);
    const RECT& work = monitor.rcWork;
    const PixelPoint place = PlaceWithin(
        {work.left, work.top, work.right - work.left, work.bottom - work.top}, wanted, FrameSize());
    SetWindowPos(FHandle, nullptr, place.x, place.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TMainForm::FitToText(HWND label, int height) const {
    const std::wstring text = TextOf(label);
    const HDC dc = GetDC(label);
    // A device context from GetDC does not come with the control's font, so the font is selected
    // for measuring and the previous one put back before release.
    const auto font = reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0));
    const HGDIOBJ previous = SelectObject(dc, font);
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, previous);
    ReleaseDC(label, dc);
    SetWindowPos(label, nullptr, 0, 0, extent.cx, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Keeps the label's width and makes it at least `height` tall. With a height of 81, text that
// needs 78 pixels leaves it at 81, and text that needs 91 makes it 91.
void TMainForm::GrowToText(HWND label, int height) const {
    const std::wstring text = TextOf(label);
    RECT bounds{};
    GetClientRect(label, &bounds);
    const HDC dc = GetDC(label);
    const auto font = reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0));
    const HGDIOBJ previous = SelectObject(dc, font);
    // DT_CALCRECT draws nothing and only moves the rectangle's edges to hold the wrapped text.
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &bounds,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, previous);
    ReleaseDC(label, dc);
    // The width is read afresh because the measuring call may have widened `bounds` for a word
    // longer than a line.
    RECT now{};
    GetClientRect(label, &now);
    SetWindowPos(label, nullptr, 0, 0, now.right, std::max<int>(height, bounds.bottom),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// True means the message is dealt with and the loop must neither translate nor dispatch it; false
// leaves it to the loop.
bool TMainForm::PreTranslate(const MSG& message) {
    // Only the window itself and its direct children count, so keys in the save dialog or a
    // message box are left alone.
    if (message.hwnd != FHandle && GetParent(message.hwnd) != FHandle) {
        return false;
    }
    switch (message.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        const HWND focus = GetFocus();
        // GetKeyState gives the modifiers as they were at this message rather than at this
        // instant, so a key handled late keeps the Alt or Ctrl it was pressed with. A negative
        // result means the key is down.
        const KeyMessage key{message.message == WM_KEYDOWN ? KeyMessage::Kind::KeyDown
                                                           : KeyMessage::Kind::SysKeyDown,
                             static_cast<std::uint32_t>(message.wParam),
                             (static_cast<DWORD>(message.lParam) & kRepeatBit) != 0,
                             GetKeyState(VK_MENU) < 0,
                             GetKeyState(VK_CONTROL) < 0,
                             focus == btnTick  ? KeyMessage::Focus::Button
                             : focus == mmStat ? KeyMessage::Focus::ReportArea
                                               : KeyMessage::Focus::Elsewhere};
        const KeyCommand command = CommandOfKey(key);
        switch (command) {
        case KeyCommand::PassOn:
            return false;
        case KeyCommand::Tick:
            // Stamped with the time the message carries: when the key went
            // down, however late it is handled.
            FSession->TickCommand(
                FTimes.PressTime(static_cast<std::uint32_t>(GetMessageTime()), FClock()));
            break;
        // Nothing is done, yet the key is still consumed by the return of true below, so a plain
        // key press does not reach the focused control.
        case KeyCommand::Swallow:
            break;
        case KeyCommand::Save:
            SaveReportsAs();
            break;
        case KeyCommand::SelectAll:
            SendMessageW(mmStat, EM_SETSEL, 0, -1);
            break;
        }
        // With Alt, the window still sees the key, untranslated, so that no
        // mnemonic or beep follows and releasing Alt opens no menu.
        if (message.message == WM_SYSKEYDOWN) {
            DispatchMessageW(&message);
        }
        return true;
    }
    // The second press of a quick pair arrives as a double-click message instead of a button-down.
    // Without that case every such press would lose its time and count from the click.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // Cleared for a press anywhere, so a time from an earlier press on the button cannot
        // survive into another click.
        FMousePress.reset();
        if (message.hwnd == btnTick) {
            FMousePress = FTimes.PressTime(static_cast<std::uint32_t>(GetMessageTime()), FClock());
        }
        return false;
    // Dispatched here rather than by the loop, because the press time may only be cleared once the
    // button has sent its click. Pressed at 10,000 ms and released at 10,080, the click still
    // counts from the press.
    case WM_LBUTTONUP:
        // The click, if the release makes one, comes while this is handled.
        DispatchMessageW(&message);
        // After a release outside the button no click has used the time; left in place, it would
        // be given to a later click that had no press.
        FMousePress.reset();
        return true;
    default:
        return false;
    }
}

LRESULT CALLBACK TMainForm::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // CreateWindowExW passes the form as its last argument, and this message brings it, so it is
    // stored for all later ones.
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* const form = reinterpret_cast<TMainForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages sent while CreateWindowExW is still running find no form yet, or a form whose
    // FHandle is not set, and get the default handling. That includes WM_NCCREATE, whose default
    // answer lets creation go on.
    if (form == nullptr || form->FHandle != window) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return form->HandleMessage(message, wParam, lParam);
}

LRESULT CALLBACK TMainForm::ReportAreaProc(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
    auto* const form = reinterpret_cast<TMainForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_CONTEXTMENU) {
        // Answering here keeps the edit control from opening its own menu.
        form->ShowReportMenu(lParam);
        return 0;
    }
    return CallWindowProcW(form->FReportAreaDefault, window, message, wParam, lParam);
}

LRESULT TMainForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        // BN_CLICKED is 0, the same code that a menu command carries, so the sender's handle is
        // compared too.
        if (LOWORD(wParam) == kTickId && HIWORD(wParam) == BN_CLICKED &&
            reinterpret_cast<HWND>(lParam) == btnTick) {
            btnTickClick();
            return 0;
        }
        break;
    case WM_TIMER:
        if (wParam == kTimerId) {
            tmTimerTimer();
            return 0;
        }
        break;
    case WM_NEXTDLGCTL:
        // A multi-line text field hands Tab on to its window, as to a dialog.
        if (LOWORD(lParam) == 0) {
            // In this form of the message a nonzero wParam asks for the previous control, as
            // Shift+Tab does; in the other form wParam is itself the window to focus.
            SetFocus(GetNextDlgTabItem(FHandle, GetFocus(), wParam != 0 ? TRUE : FALSE));
        } else {
            SetFocus(reinterpret_cast<HWND>(wParam));
        }
        return 0;
    // A read-only edit control asks for its colours with this message as labels do, which is why
    // LabelColours also deals with the report area.
    case WM_CTLCOLORSTATIC:
        return reinterpret_cast<LRESULT>(
            LabelColours(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam)));
    case WM_DPICHANGED: {
        ApplyDpi(HIWORD(wParam));
        // Only the suggested position is taken; the size is the one ApplyDpi has just worked out
        // from the layout.
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(FHandle, nullptr, suggested->left, suggested->top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_CLOSE:
        // No poll may end a sample and report it while the window goes.
        KillTimer(FHandle, kTimerId);
        DestroyWindow(FHandle);
        return 0;
    case WM_DESTROY:
        // WM_DESTROY comes before the child windows are destroyed, so the labels still exist while
        // the session goes.
        FormDestroy();
        PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        FHandle = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProcW(FHandle, message, wParam, lParam);
}

HBRUSH TMainForm::LabelColours(HWND control, HDC dc) const {
    // The read-only report area keeps a text field's colours.
    if (control == mmStat) {
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return GetSysColorBrush(COLOR_WINDOW);
    }
    // Only the time and the tick count turn green; the other labels keep the normal text colour.
    // The brush returned belongs to the system and must not be deleted.
    const bool display = control == lbTimer || control == lbTicks;
    SetTextColor(dc, display && FGreen ? kCapturingColour : GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return GetSysColorBrush(COLOR_BTNFACE);
}

void TMainForm::ShowReportMenu(LPARAM position) {
    // The casts keep the sign, since screen coordinates are negative on a monitor left of or above
    // the primary one: a low word of 0xFFF6 is -10.
    POINT at{static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
    // From the keyboard (Shift+F10, the menu key): at the area's corner.
    if (position == -1) {
        at = {0, 0};
        ClientToScreen(mmStat, &at);
    }
    DWORD start = 0;
    DWORD end = 0;
    // Equal ends mean that nothing is selected, and Copy is then greyed.
    SendMessageW(mmStat, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    const HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING | (start == end ? MF_GRAYED : 0U), kMenuCopy, L"&Copy\tCtrl+C");
    AppendMenuW(menu, MF_STRING, kMenuSelectAll, L"Select &All\tCtrl+A");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kMenuSave, L"&Save Reports As\u2026\tCtrl+S");
    // The edit control shows its selection only while it has the focus, as it lacks ES_NOHIDESEL.
    SetFocus(mmStat);
    // TPM_RETURNCMD hands the chosen id back here instead of sending a WM_COMMAND, so
    // HandleMessage has no case for these items.
    const BOOL chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x,
                                       at.y, 0, FHandle, nullptr);
    DestroyMenu(menu);
    switch (chosen) {
    case kMenuCopy:
        SendMessageW(mmStat, WM_COPY, 0, 0);
        break;
    case kMenuSelectAll:
        SendMessageW(mmStat, EM_SETSEL, 0, -1);
        break;
    case kMenuSave:
        SaveReportsAs();
        break;
    default:
        break;
    }
}

void TMainForm::SaveReportsAs() {
    SYSTEMTIME today{};
    GetLocalTime(&today);
    const std::wstring folder = FLastFolder.empty() ? DefaultFolder() : FLastFolder;
    // Room for the longest path Windows accepts, terminator included. The buffer starts as zeros,
    // so the suggested name copied into it is terminated.
    std::vector<wchar_t> name(32'768, L'\0');
    const std::wstring suggested =
        SuggestedReportFileName(today.wYear, today.wMonth, today.wDay, FLastFormat);
    std::copy(suggested.begin(), suggested.end(), name.begin());
    const std::wstring filter = ReportFileFilter();
    const std::string_view extension = ReportFileExtension(FLastFormat);
    const std::wstring defaultExtension(extension.begin(), extension.end());

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = FHandle;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = FilterIndexOfFormat(FLastFormat);
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.lpstrTitle = L"Save Reports As";
    dialog.lpstrDefExt = defaultExtension.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR |
                   OFN_NOTESTFILECREATE | OFN_HIDEREADONLY;
    // Zero means cancelled or failed, and then neither format nor folder is remembered. The dialog
    // runs a message loop of its own in which the poll timer goes on, so the history is read only
    // after it returns and includes reports finished meanwhile.
    if (GetSaveFileNameW(&dialog) == 0) {
        return;
    }
    // The dialog writes the file type the user picked back into nFilterIndex. It is remembered
    // even if the write below fails, unlike the folder.
    const ReportFormat format = FormatOfFilterIndex(dialog.nFilterIndex);
    FLastFormat = format;
    const std::wstring path = WithReportExtension(name.data(), format);
    if (const std::error_code error =
            ReplaceFile(Utf8FromWide(path), FSession->History().Written(format))) {
        const std::wstring message = L"The reports could not be saved to \"" + path + L"\": " +
                                     WideFromUtf8(error.message());
        MessageBoxW(FHandle, message.c_str(), kCaption, MB_OK | MB_ICONWARNING);
        return;
    }
    // Only a folder that took the reports is suggested again.
    FLastFolder = FolderOf(path);
}

// Needs the controls to exist, because the session is given this form as the display it writes to.
void TMainForm::FormCreate() {
    CaptureDisplay& display = *this;
    FSession = std::make_unique<CaptureSession>(display, FClock, FDecimalSeparator);
}

void TMainForm::FormDestroy() {
    // Drops a sample still being captured without a report.
    FSession.reset();
}

void TMainForm::btnTickClick() {
    // A click by mouse counts at its press; one from elsewhere (an
    // accessibility tool) has no press and is stamped with the clock.
    FSession->TickCommand(FMousePress);
    // Each press time serves one click.
    FMousePress.reset();
}

void TMainForm::tmTimerTimer() {
    FSession->TimerPoll();
}

void TMainForm::SetTimerText(std::string_view text) {
    SetWindowTextW(lbTimer, WideFromUtf8(text).c_str());
}

void TMainForm::SetTicksText(std::string_view text) {
    SetWindowTextW(lbTicks, WideFromUtf8(text).c_str());
    // The width follows the digits, as from "9" to "10"; with the old width the new digit would be
    // cut off.
    FitToText(lbTicks, ScaleToDpi(form_layout::Bounds(form_layout::Control::lbTicks).height, FDpi));
}

// The flag is all that changes here. Invalidating the two labels makes them repaint, and in doing
// so they ask for their colours, which LabelColours picks by FGreen.
void TMainForm::SetDisplayColour(DisplayColour colour) {
    FGreen = colour == DisplayColour::Green;
    InvalidateRect(lbTimer, nullptr, TRUE);
    InvalidateRect(lbTicks, nullptr, TRUE);
}

void TMainForm::AppendReportLine(std::string_view line) {
    // An empty area already holds one empty line: the first line goes
    // there, each further one after the last. The user's selection stays.
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(mmStat, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    // The line break goes before the text, so the area never ends in an empty line: "a" and then
    // "b" are added as "a" and "\r\nb".
    const std::wstring text = (FReportLines > 0 ? L"\r\n" : L"") + WideFromUtf8(line);
    // Setting both ends of the selection to the text's length puts the insertion point at the very
    // end, so the replacement below overwrites nothing.
    SendMessageW(mmStat, EM_SETSEL, GetWindowTextLengthW(mmStat), GetWindowTextLengthW(mmStat));
    SendMessageW(mmStat, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    // The saved offsets still fit, since text was added only behind them.
    SendMessageW(mmStat, EM_SETSEL, start, end);
    ++FReportLines;
    // The newest line is in view after each append.
    SendMessageW(mmStat, WM_VSCROLL, SB_BOTTOM, 0);
}

} // namespace pulmetra
