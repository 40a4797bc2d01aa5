// The XP-like look: a thread hook subclasses push buttons, edit and combo boxes as they
// are created (and those already there), painting gradient button faces and flat frames.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/framework.h"
#include "platform/framework_internal.h"
#include "platform/guarded_call.h"
#include "platform/handles.h"
#include "platform/scope_exit.h"
#include "platform/window_state.h"

namespace {

// Names of window properties that hold the state of each styled window. The first stores the
// procedure StyledProc replaced, and its presence marks the window as subclassed.
constexpr wchar_t kOriginalProc[] = L"TovelaStyle.Proc";
// Only the presence of this property counts: it is there while the mouse is over the button.
constexpr wchar_t kHotFlag[] = L"TovelaStyle.Hot";

// None means that the window is left as the system draws it.
enum class Styled { None, PushButton, Edit, Combo };

struct Palette {
    COLORREF buttonFrame;
    COLORREF editFrame;
};

constexpr Palette kPalettes[] = {
    {RGB(0, 60, 115), RGB(123, 158, 189)},   // style 1
    {RGB(0, 84, 153), RGB(127, 157, 185)},   // style 2
    {RGB(85, 85, 85), RGB(150, 150, 150)},   // style 3
};

// 0 while the look is off, otherwise the style from 1 to 3.
int g_style = 0;
UniqueHook g_hook;

// Anything outside 1 to 3 falls back to style 1, so the subscript stays between 0 and 2; style 3
// reads the last row.
Palette CurrentPalette() { return kPalettes[(g_style >= 1 && g_style <= 3 ? g_style : 1) - 1]; }

Styled KindOf(HWND hwnd) {
    wchar_t name[32] = L"";
    GetClassNameW(hwnd, name, 32);
    if (CompareStringOrdinal(name, -1, L"Button", -1, TRUE) == CSTR_EQUAL) {
        // Check boxes, radio buttons and group boxes share the Button class; the type bits of the
        // style tell them from push buttons.
        const LONG_PTR type = GetWindowLongPtrW(hwnd, GWL_STYLE) & BS_TYPEMASK;
        return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON ? Styled::PushButton : Styled::None;
    }
    if (CompareStringOrdinal(name, -1, L"Edit", -1, TRUE) == CSTR_EQUAL) return Styled::Edit;
    if (CompareStringOrdinal(name, -1, L"ComboBox", -1, TRUE) == CSTR_EQUAL) return Styled::Combo;
    return Styled::None;
}

WNDPROC OriginalProc(HWND hwnd) { return reinterpret_cast<WNDPROC>(GetPropW(hwnd, kOriginalProc)); }

void FillColour(HDC dc, const RECT& rect, COLORREF color) {
    UniqueGdiObject brush(CreateSolidBrush(color));
    FillRect(dc, &rect, static_cast<HBRUSH>(brush.get()));
}

// A frame of lines `thickness` pixels wide just inside `rect`.
void FrameRectangle(HDC dc, const RECT& rect, COLORREF color, int thickness) {
    const int t = thickness;
    // The top and bottom strips take the full width and the sides run between them, so they do not
    // overlap: in a rectangle 20 high with `t` 2, the sides cover rows 2 to 17.
    FillColour(dc, {rect.left, rect.top, rect.right, rect.top + t}, color);
    FillColour(dc, {rect.left, rect.bottom - t, rect.right, rect.bottom}, color);
    FillColour(dc, {rect.left, rect.top + t, rect.left + t, rect.bottom - t}, color);
    FillColour(dc, {rect.right - t, rect.top + t, rect.right, rect.bottom - t}, color);
}

// One pixel of the 96-dpi look at the control's scale.
int LinePixels(HWND hwnd) { return std::max(1, ScaleToDpi(1, framework_detail::ScaleDpiOf(hwnd))); }

void Gradient(HDC dc, const RECT& rect, COLORREF top, COLORREF bottom) {
    // TRIVERTEX channels have 16 bits, so each 8-bit channel moves to the high byte: 255 becomes
    // 0xFF00.
    TRIVERTEX vertices[2] = {
        {rect.left, rect.top, static_cast<COLOR16>(GetRValue(top) << 8), static_cast<COLOR16>(GetGValue(top) << 8),
         static_cast<COLOR16>(GetBValue(top) << 8), 0},
        {rect.right, rect.bottom, static_cast<COLOR16>(GetRValue(bottom) << 8),
         static_cast<COLOR16>(GetGValue(bottom) << 8), static_cast<COLOR16>(GetBValue(bottom) << 8), 0},
    };
    // One rectangle, from vertex 0 at the upper left to vertex 1 at the lower right.
    GRADIENT_RECT span{0, 1};
    GdiGradientFill(dc, vertices, 2, &span, 1, GRADIENT_FILL_RECT_V);
}

// Draws the whole button from state it asks for itself, so WM_PAINT and RepaintNow give the same
// picture. The order matters, as each layer covers the one before: background, face, frame, glow,
// caption, focus dots.
void PaintPushButton(HWND hwnd, HDC dc) {
    RECT rect;
    GetClientRect(hwnd, &rect);
    const bool enabled = IsWindowEnabled(hwnd) != FALSE;
    // This goes through StyledProc to the class procedure. BM_GETSTATE is not among the messages
    // repainted afterwards, so painting does not set itself off again.
    const bool pressed = (SendMessageW(hwnd, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
    const bool hot = GetPropW(hwnd, kHotFlag) != nullptr;
    const bool focused = GetFocus() == hwnd;

    const int line = LinePixels(hwnd);

    // Corners show the parent's face colour, as on rounded XP buttons.
    FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
    RECT face = rect;
    InflateRect(&face, -line, -line);
    if (!enabled) {
        FillColour(dc, face, RGB(245, 244, 234));
    } else if (pressed) {
        // Darker at the top, the reverse of the raised face, so the button looks pushed in.
        Gradient(dc, face, RGB(214, 208, 197), RGB(245, 244, 240));
    } else {
        Gradient(dc, face, RGB(255, 255, 255), RGB(226, 223, 214));
    }
    const COLORREF frame = enabled ? CurrentPalette().buttonFrame : RGB(201, 199, 186);
    // Each strip stops one line short of the corners, which leaves the background showing there.
    FillColour(dc, {rect.left + line, rect.top, rect.right - line, rect.top + line}, frame);
    FillColour(dc, {rect.left + line, rect.bottom - line, rect.right - line, rect.bottom}, frame);
    FillColour(dc, {rect.left, rect.top + line, rect.left + line, rect.bottom - line}, frame);
    FillColour(dc, {rect.right - line, rect.top + line, rect.right, rect.bottom - line}, frame);
    if (enabled && !pressed && (hot || focused)) {
        // Hover glows orange, keyboard focus blue, just inside the frame.
        RECT glow = face;
        // Hover wins when the button is both hot and focused.
        const COLORREF outerGlow = hot ? RGB(248, 179, 48) : RGB(105, 130, 238);
        const COLORREF innerGlow = hot ? RGB(255, 240, 207) : RGB(206, 231, 255);
        FrameRectangle(dc, glow, outerGlow, line);
        InflateRect(&glow, -line, -line);
        FrameRectangle(dc, glow, innerGlow, line);
    }

    const Text caption = WindowText(hwnd);
    const HFONT font = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
    // A control that was never given a font answers WM_GETFONT with null.
    const HGDIOBJ oldFont = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
    // The old font must be back in the device context before the caller releases it.
    const ScopeExit restoreFont([&] { SelectObject(dc, oldFont); });
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, enabled ? RGB(0, 0, 0) : RGB(161, 161, 146));
    RECT text = rect;
    if (pressed) OffsetRect(&text, line, line);
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (focused && enabled) {
        RECT dots = rect;
        // The frame and the two glow rings take three lines, so an inset of four keeps the dots
        // clear of them: 8 pixels where a line is 2.
        InflateRect(&dots, -4 * line, -4 * line);
        DrawFocusRect(dc, &dots);
    }
}

// Paints outside WM_PAINT, so it takes a plain client context. This does not validate anything,
// and a pending WM_PAINT still arrives.
void RepaintNow(HWND hwnd) {
    const HDC dc = GetDC(hwnd);
    const ScopeExit release([&] { ReleaseDC(hwnd, dc); });
    PaintPushButton(hwnd, dc);
}

void PaintFrame(HWND hwnd) noexcept {
    // The frame lies outside the client area, which GetDC would clip to. This context covers the
    // whole window, with its origin at the window's top left corner.
    const HDC dc = GetWindowDC(hwnd);
    const ScopeExit release([&] { ReleaseDC(hwnd, dc); });
    RECT rect;
    GetWindowRect(hwnd, &rect);
    const POINT origin{rect.left, rect.top};
    // Turns screen coordinates into the context's own: a window from (200, 300) to (320, 324)
    // becomes (0, 0) to (120, 24).
    OffsetRect(&rect, -origin.x, -origin.y);
    const int line = LinePixels(hwnd);
    FrameRectangle(dc, rect, CurrentPalette().editFrame, line);
    if (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) {
        // The rest of the sunken edge, between the line and the client area, is flat.
        RECT client;
        GetClientRect(hwnd, &client);
        // The rectangle is mapped as two points to the screen and then shifted by the same origin.
        // In that example a 2-pixel edge puts the client area at (2, 2) to (118, 22), which leaves
        // a ring one pixel wide inside a 1-pixel line.
        MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
        OffsetRect(&client, -origin.x, -origin.y);
        InflateRect(&rect, -line, -line);
        const COLORREF inside = GetSysColor(IsWindowEnabled(hwnd) ? COLOR_WINDOW : COLOR_BTNFACE);
        FillColour(dc, {rect.left, rect.top, rect.right, client.top}, inside);
        FillColour(dc, {rect.left, client.bottom, rect.right, rect.bottom}, inside);
        FillColour(dc, {rect.left, client.top, client.left, client.bottom}, inside);
        FillColour(dc, {client.right, client.top, rect.right, client.bottom}, inside);
    }
}

// Declared ahead because StyledProc calls it and its body in turn names StyledProc.
void Unsubclass(HWND hwnd);

// One procedure serves all styled windows and looks up the replaced one by handle. Push buttons
// are painted entirely here; for edit and combo boxes the class procedure draws first and only the
// frame is painted over.
LRESULT CALLBACK StyledProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const WNDPROC original = OriginalProc(hwnd);
    if (!original) return DefWindowProcW(hwnd, message, wParam, lParam);
    const Styled kind = KindOf(hwnd);
    if (message == WM_NCDESTROY) {
        // This is the last message a window receives, so its properties are removed now.
        // `original` was read beforehand and can still be called.
        Unsubclass(hwnd);
        return CallWindowProcW(original, hwnd, message, wParam, lParam);
    }
    if (kind == Styled::PushButton) {
        switch (message) {
            case WM_PAINT: {
                PAINTSTRUCT paint;
                const HDC dc = BeginPaint(hwnd, &paint);
                // EndPaint has to run on every way out of this case.
                const ScopeExit endPaint([&] { EndPaint(hwnd, &paint); });
                InvokeGuarded([&] { PaintPushButton(hwnd, dc); });
                return 0;
            }
            case WM_ERASEBKGND:
                // Claims the background as erased: PaintPushButton fills the whole client area,
                // and erasing first would only flicker.
                return 1;
            case WM_MOUSEMOVE:
                // Only the first move after the mouse enters sets the flag. A TME_LEAVE request is
                // used up by one WM_MOUSELEAVE, which clears the flag, so the next entry asks
                // again.
                if (!GetPropW(hwnd, kHotFlag)) {
                    SetPropW(hwnd, kHotFlag, reinterpret_cast<HANDLE>(1));
                    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd, 0};
                    TrackMouseEvent(&track);
                    InvalidateRect(hwnd, nullptr, FALSE);
                }
                break;
            case WM_MOUSELEAVE:
                RemovePropW(hwnd, kHotFlag);
                InvalidateRect(hwnd, nullptr, FALSE);
                break;
            default:
                break;
        }
        // The classic button paints itself straight away on state changes; paint over it.
        const LRESULT result = CallWindowProcW(original, hwnd, message, wParam, lParam);
        // Comes after the class procedure, so that the new state is already in place when
        // PaintPushButton asks for it.
        switch (message) {
            case BM_SETSTATE: case BM_SETSTYLE: case WM_SETFOCUS: case WM_KILLFOCUS: case WM_ENABLE:
            case WM_SETTEXT: case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_KEYDOWN: case WM_KEYUP:
            case WM_CAPTURECHANGED: case WM_UPDATEUISTATE: case WM_MOUSEMOVE:
                if (IsWindowVisible(hwnd)) InvokeGuarded([hwnd] { RepaintNow(hwnd); });
                break;
            default:
                break;
        }
        return result;
    }
    const LRESULT result = CallWindowProcW(original, hwnd, message, wParam, lParam);
    // A combo box draws its border together with its client area, so its frame has to be renewed
    // after WM_PAINT as well.
    if (message == WM_NCPAINT || message == WM_ENABLE || (kind == Styled::Combo && message == WM_PAINT)) {
        PaintFrame(hwnd);
    }
    return result;
}

void Subclass(HWND hwnd) {
    // A second call must do nothing: it would store StyledProc as its own original, and each
    // message would then call itself without end.
    if (OriginalProc(hwnd) || KindOf(hwnd) == Styled::None) return;
    const auto original = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC));
    // Stored before the procedure is swapped, since StyledProc needs it from its first message on.
    SetPropW(hwnd, kOriginalProc, reinterpret_cast<HANDLE>(original));
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(StyledProc));
}

void Unsubclass(HWND hwnd) {
    const WNDPROC original = OriginalProc(hwnd);
    // Windows that were never styled pass through untouched, so SetVisualStyle can hand over its
    // whole list.
    if (!original) return;
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC)) == StyledProc) {
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    }
    RemovePropW(hwnd, kOriginalProc);
    RemovePropW(hwnd, kHotFlag);
}

LRESULT CALLBACK CreationHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION) {
        const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
        // By WM_CREATE the window has its class and style, which KindOf reads.
        if (call->message == WM_CREATE) Subclass(call->hwnd);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

BOOL CALLBACK CollectChild(HWND child, LPARAM list) noexcept {
    InvokeGuarded([&] { reinterpret_cast<std::vector<HWND>*>(list)->push_back(child); });
    // TRUE keeps the enumeration going.
    return TRUE;
}

BOOL CALLBACK CollectTopLevel(HWND top, LPARAM list) noexcept {
    InvokeGuarded([&] { reinterpret_cast<std::vector<HWND>*>(list)->push_back(top); });
    // EnumChildWindows reaches descendants at every depth, so CollectChild need not recurse.
    EnumChildWindows(top, CollectChild, list);
    return TRUE;
}

std::vector<HWND> ThreadWindowsAndChildren() {
    std::vector<HWND> all;
    EnumThreadWindows(GetCurrentThreadId(), CollectTopLevel, reinterpret_cast<LPARAM>(&all));
    return all;
}

void RedrawAll(const std::vector<HWND>& windows) {
    for (HWND hwnd : windows) {
        // RDW_FRAME brings on WM_NCPAINT, without which edit boxes would keep their old frame.
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_ALLCHILDREN);
    }
}

}  // namespace

// Styles 1 to 3 switch the look on or change its colours; any other value switches it off. The
// window list and the hook both cover only the calling thread, so this belongs on the thread that
// owns the windows.
void SetVisualStyle(int style) {
    const std::vector<HWND> windows = ThreadWindowsAndChildren();
    if (style >= 1 && style <= 3) {
        g_style = style;
        // A change from one style to another keeps the hook and the subclassing; only the palette
        // differs at the next paint.
        if (!g_hook) g_hook.reset(SetWindowsHookExW(WH_CALLWNDPROC, CreationHook, nullptr, GetCurrentThreadId()));
        for (HWND hwnd : windows) Subclass(hwnd);
    } else {
        g_style = 0;
        g_hook.reset();
        for (HWND hwnd : windows) Unsubclass(hwnd);
    }
    RedrawAll(windows);
}
