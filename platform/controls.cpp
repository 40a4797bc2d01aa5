// The units' Win32 windows: standard buttons, edit boxes and progress bars, and two
// small classes of our own, the self-drawn label and the stretched picture box.
#include <windows.h>
#include <commctrl.h>

#include "platform/framework_internal.h"
#include "platform/gui_fonts.h"
#include "platform/window_layout.h"
#include "platform/scope_exit.h"
#include "platform/system_libraries.h"

namespace framework_detail {
namespace {

constexpr wchar_t kLabelClass[] = L"TovelaLabel";
constexpr wchar_t kPictureClass[] = L"TovelaPicture";
constexpr int kFirstControlId = 1000;  // clear of IDOK and IDCANCEL

// The bar is a version 5 common control, which Windows draws in the classic way,
// segmented. Wine themes even those, and its themed paint of the bar costs about 8 ms,
// against 0.2 ms for the classic one: an extraction paints it ten times a second. Where
// the common controls have the theme library loaded, the bar's theme is switched off;
// only a library already in the process is asked, so nothing is loaded for it.
void DrawClassic(HWND bar) {
    const HMODULE themes = GetModuleHandleW(L"uxtheme.dll");
    if (!themes) return;
    using SetWindowThemeFn = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);
    const auto setTheme =
        reinterpret_cast<SetWindowThemeFn>(reinterpret_cast<void*>(GetProcAddress(themes, "SetWindowTheme")));
    if (setTheme) setTheme(bar, L" ", L" ");  // a name no theme has
}

HFONT StoredFont(HWND hwnd) { return reinterpret_cast<HFONT>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

void PaintLabel(HWND hwnd) {
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(hwnd, &paint);
    const ScopeExit endPaint([&] { EndPaint(hwnd, &paint); });
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    const Text caption = WindowText(hwnd);
    const HGDIOBJ oldFont = SelectObject(dc, StoredFont(hwnd) ? StoredFont(hwnd) : GetStockObject(DEFAULT_GUI_FONT));
    const ScopeExit restoreFont([&] { SelectObject(dc, oldFont); });
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &client, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOCLIP);
}

LRESULT CALLBACK LabelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETFONT:
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(wParam));
            if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(StoredFont(hwnd));
        case WM_SETTEXT: {
            const LRESULT result = DefWindowProcW(hwnd, message, wParam, lParam);
            InvalidateRect(hwnd, nullptr, TRUE);
            return result;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            InvokeGuarded([hwnd] { PaintLabel(hwnd); });
            return 0;
        case WM_NCHITTEST:
            return HTTRANSPARENT;
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

const Picture* StoredPicture(HWND hwnd) {
    return reinterpret_cast<const Picture*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

LRESULT CALLBACK PictureProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            const HDC dc = BeginPaint(hwnd, &paint);
            const ScopeExit endPaint([&] { EndPaint(hwnd, &paint); });
            RECT client;
            GetClientRect(hwnd, &client);
            if (const Picture* picture = StoredPicture(hwnd)) {
                picture->Draw(dc, client);
            } else {
                FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
            }
            return 0;
        }
        case WM_NCHITTEST:
            return HTTRANSPARENT;
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

struct ControlShape {
    const wchar_t* windowClass;
    DWORD style;
    DWORD exStyle;
};

ControlShape ShapeOf(UnitKind kind) {
    switch (kind) {
        case UnitKind::PushButton: return {L"BUTTON", BS_PUSHBUTTON | BS_CENTER | BS_VCENTER, 0};
        case UnitKind::Label: return {kLabelClass, 0, 0};
        case UnitKind::EditBox: return {L"EDIT", ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
        case UnitKind::ProgressBar: return {PROGRESS_CLASSW, 0, WS_EX_STATICEDGE};
        case UnitKind::PictureBox: return {kPictureClass, 0, 0};
        case UnitKind::ZipComponent: break;
    }
    return {nullptr, 0, 0};
}

void RegisterControlClass(WNDPROC procedure, const wchar_t* name) {
    WNDCLASSEXW control{sizeof control};
    control.lpfnWndProc = procedure;
    control.hInstance = Instance();
    control.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    control.lpszClassName = name;
    RegisterClassExW(&control);
}

}  // namespace

void RegisterControlClasses() {
    RegisterControlClass(LabelProc, kLabelClass);
    RegisterControlClass(PictureProc, kPictureClass);
}

HWND CreateUnitWindow(LiveWindow& window, LiveUnit& unit, int index) {
    const UnitDef& def = *unit.def;
    const ControlShape shape = ShapeOf(def.kind);
    if (!shape.windowClass) return nullptr;  // non-visual
    // Only the install dialog has a progress bar: its DLL is loaded when first needed.
    if (def.kind == UnitKind::ProgressBar && !EnsureCommonControls()) {
        FatalRuntimeError(Text(L"无法载入系统的 comctl32.dll，控件“") + def.name + L"”无法创建");
    }
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | shape.style;
    if (def.visible) style |= WS_VISIBLE;
    if (def.tabStop) style |= WS_TABSTOP;
    const RECT place = ScaleLayoutRect(unit.layout, window.scaleDpi);
    const HWND hwnd = CreateWindowExW(shape.exStyle, shape.windowClass, def.caption, style, place.left, place.top,
                                      place.right - place.left, place.bottom - place.top, window.hwnd,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstControlId + index)),
                                      Instance(), nullptr);
    if (!hwnd) FatalRuntimeError(Text(L"无法创建控件“") + def.name + L"”");
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(GuiFontAt(window.scaleDpi)), FALSE);
    switch (def.kind) {
        case UnitKind::EditBox:
            SendMessageW(hwnd, EM_SETLIMITTEXT, 0, 0);
            break;
        case UnitKind::ProgressBar:
            DrawClassic(hwnd);
            SendMessageW(hwnd, PBM_SETRANGE, 0, MAKELPARAM(unit.minimum, unit.maximum));
            SendMessageW(hwnd, PBM_SETPOS, 0, 0);
            break;
        case UnitKind::PictureBox:
            unit.picture = LoadJpegResource(def.pictureResource);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(unit.picture.get()));
            break;
        default:
            break;
    }
    return hwnd;
}

}  // namespace framework_detail
