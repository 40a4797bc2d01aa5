// A built window laid out at its monitor's DPI: its place and size, its units, their font,
// and its icons. Done once it is made, and again when it moves to a monitor of another DPI.
#include <windows.h>

#include "platform/framework_internal.h"
#include "platform/gui_fonts.h"
#include "platform/window_layout.h"

namespace framework_detail {
namespace {

// The tables give outer sizes, but only the client area scales evenly. Taking off the frame at the
// layout DPI leaves that area: 400 wide with 6 of frame gives 394.
SIZE LayoutClientSize(const WindowDef& def) {
    const RECT frame = FrameAtDpi(WindowStyleOf(def), 0, kLayoutDpi);
    return {def.outerWidth - (frame.right - frame.left), def.outerHeight - (frame.bottom - frame.top)};
}

// Gathers what LayOutWindow needs except topLeft, which stays at its default until LayOutAtDpi
// sets it. With no monitor, or when the query fails, the primary screen's full size serves as the
// work area too.
WindowLayoutInput LayoutInput(const WindowDef& def, int dpi, HMONITOR monitor) {
    WindowLayoutInput input;
    input.layoutClient = LayoutClientSize(def);
    input.frame = FrameAtDpi(WindowStyleOf(def), 0, dpi);
    input.dpi = dpi;
    MONITORINFO info{sizeof info};
    if (monitor && GetMonitorInfoW(monitor, &info)) {
        input.monitor = info.rcMonitor;
        input.workArea = info.rcWork;
    } else {
        input.monitor = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        input.workArea = input.monitor;
    }
    return input;
}

// Loads at window.dpi, so the caller must store the new DPI first.
void SetIcons(LiveWindow& window) {
    const int id = window.def->iconResource;
    if (!id) return;
    auto load = [id, &window](int metricX, int metricY) {
        return static_cast<HICON>(LoadImageW(Instance(), MAKEINTRESOURCEW(id), IMAGE_ICON,
                                             MetricAtDpi(metricX, window.dpi), MetricAtDpi(metricY, window.dpi),
                                             LR_DEFAULTCOLOR));
    };
    // The window keeps showing the old icons until it has the new ones.
    UniqueIcon big(load(SM_CXICON, SM_CYICON)), small(load(SM_CXSMICON, SM_CYSMICON));
    // A failed load sends null, which takes the icon away. bigIcon is then empty, so the next
    // LayOutAtDpi tries again.
    SendMessageW(window.hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big.get()));
    SendMessageW(window.hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small.get()));
    window.bigIcon = std::move(big);
    window.smallIcon = std::move(small);
}

}  // namespace

DWORD WindowStyleOf(const WindowDef& def) noexcept {
    // No sizing border and no maximize box, so the user cannot drag the window to a size the units
    // were not laid out for. The frame measurements above and below rely on this same style.
    DWORD style = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    if (def.minimizeBox) style |= WS_MINIMIZEBOX;
    return style;
}

// Needs no window: it lays the definition out on the primary monitor at the system DPI. The result
// uses scaleDpi, which LayOutWindow may choose differently from the DPI passed in.
SIZE PredictedClientSize(const WindowDef& def) {
    const int dpi = SystemDpi();
    const WindowLayoutInput input = LayoutInput(def, dpi, MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY));
    const int scaleDpi = LayOutWindow(input).scaleDpi;
    return {ScaleToDpi(input.layoutClient.cx, scaleDpi), ScaleToDpi(input.layoutClient.cy, scaleDpi)};
}

// Adds the frame as measured at the target DPI instead of scaling the old one, and fits nothing to
// a monitor.
SIZE ScaledOuterSize(const WindowDef& def, int dpi) {
    const SIZE client = LayoutClientSize(def);
    const RECT frame = FrameAtDpi(WindowStyleOf(def), 0, dpi);
    return {ScaleToDpi(client.cx, dpi) + frame.right - frame.left, ScaleToDpi(client.cy, dpi) + frame.bottom - frame.top};
}

// Two DPIs are kept apart: dpi is the monitor's and decides frame and icons, scaleDpi is the
// content's and decides units and font. Either can change without the other.
void LayOutAtDpi(LiveWindow& window, int dpi, HMONITOR monitor, std::optional<POINT> topLeft) {
    WindowLayoutInput input = LayoutInput(*window.def, dpi, monitor);
    input.topLeft = topLeft;
    const WindowLayout layout = LayOutWindow(input);
    // Both comparisons must come before the fields are overwritten. The fields in turn are set
    // before SetWindowPos, which sends messages to the window before it returns, so a handler
    // reading them finds the new values.
    const bool rescaled = layout.scaleDpi != window.scaleDpi;
    const bool newDpi = dpi != window.dpi;
    window.dpi = dpi;
    window.scaleDpi = layout.scaleDpi;

    RECT outer;
    GetWindowRect(window.hwnd, &outer);
    if (!EqualRect(&outer, &layout.outer)) {
        SetWindowPos(window.hwnd, nullptr, layout.outer.left, layout.outer.top, layout.outer.right - layout.outer.left,
                     layout.outer.bottom - layout.outer.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The second condition covers a new window whose DPI already matches.
    if (newDpi || !window.bigIcon) SetIcons(window);
    if (!rescaled) return;
    const HFONT font = GuiFontAt(layout.scaleDpi);
    // FALSE asks for no repaint here or for the units; the single RedrawWindow at the end paints
    // everything once in its final place.
    SendMessageW(window.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    for (LiveUnit& unit : window.units) {
        if (!unit.hwnd) continue;
        const RECT place = ScaleLayoutRect(unit.layout, layout.scaleDpi);
        SetWindowPos(unit.hwnd, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageW(unit.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    RedrawWindow(window.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

// Accepts a child too, since it looks up the root. A root that is not one of the framework's
// windows answers with its own DPI.
int ScaleDpiOf(HWND hwnd) noexcept {
    const HWND root = hwnd ? GetAncestor(hwnd, GA_ROOT) : nullptr;
    if (const LiveWindow* window = FromHwnd(root)) return window->scaleDpi;
    return root ? WindowDpi(root) : SystemDpi();
}

}  // namespace framework_detail
