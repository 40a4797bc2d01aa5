#include "platform/dpi.h"

#include "platform/handles.h"

namespace {

// From the Windows 10 headers; MinGW's target Windows 7 and leaves them out.
const auto kPerMonitorAwareV2 = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4));
constexpr int kAwarenessUnaware = 0, kAwarenessSystem = 1, kAwarenessPerMonitor = 2;

// Null when user32.dll lacks the export, so callers test the pointer first. GetModuleHandleW takes
// no reference, and none is needed because the program's direct user32 calls keep the library
// loaded.
template <typename Function>
Function* User32Function(const char* name) noexcept {
    return reinterpret_cast<Function*>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

using SetThreadDpiAwarenessContextFn = HANDLE WINAPI(HANDLE);
using GetWindowDpiAwarenessContextFn = HANDLE WINAPI(HWND);
using GetAwarenessFromDpiAwarenessContextFn = int WINAPI(HANDLE);
using IsProcessDpiAwareFn = BOOL WINAPI();
using SetProcessDpiAwareFn = BOOL WINAPI();
using GetDpiForSystemFn = UINT WINAPI();
using GetDpiForWindowFn = UINT WINAPI(HWND);
using AdjustWindowRectExForDpiFn = BOOL WINAPI(RECT*, DWORD, BOOL, DWORD, UINT);
using GetSystemMetricsForDpiFn = int WINAPI(int, UINT);

}  // namespace

void BecomeDpiAware() noexcept {
    if (const auto setThread = User32Function<SetThreadDpiAwarenessContextFn>("SetThreadDpiAwarenessContext")) {
        // Refused where Windows 10 has no version 2 (before 1703): the manifest's choice stays.
        setThread(kPerMonitorAwareV2);
        // Returns whether or not the call succeeded, so the process-wide setting below is reached
        // only where the thread call does not exist.
        return;
    }
    const auto isAware = User32Function<IsProcessDpiAwareFn>("IsProcessDPIAware");
    const auto setAware = User32Function<SetProcessDpiAwareFn>("SetProcessDPIAware");
    if (isAware && setAware && !isAware()) setAware();
}

DpiAwareness WindowDpiAwareness(HWND hwnd) noexcept {
    const auto context = User32Function<GetWindowDpiAwarenessContextFn>("GetWindowDpiAwarenessContext");
    const auto awareness =
        User32Function<GetAwarenessFromDpiAwarenessContextFn>("GetAwarenessFromDpiAwarenessContext");
    if (!context || !awareness) return DpiAwareness::Unknown;
    switch (awareness(context(hwnd))) {
        case kAwarenessUnaware: return DpiAwareness::Unaware;
        case kAwarenessSystem: return DpiAwareness::System;
        case kAwarenessPerMonitor: return DpiAwareness::PerMonitor;
        // Also catches the invalid value Windows gives for a context it does not recognise.
        default: return DpiAwareness::Unknown;
    }
}

int SystemDpi() noexcept {
    if (const auto forSystem = User32Function<GetDpiForSystemFn>("GetDpiForSystem")) {
        if (const UINT dpi = forSystem()) return static_cast<int>(dpi);
    }
    const UniqueScreenDc screen(GetDC(nullptr));
    const int dpi = screen ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 0;
    return dpi > 0 ? dpi : kLayoutDpi;
}

int WindowDpi(HWND hwnd) noexcept {
    if (const auto forWindow = User32Function<GetDpiForWindowFn>("GetDpiForWindow")) {
        // Zero means the window handle was not valid; the system's DPI is used then.
        if (const UINT dpi = forWindow(hwnd)) return static_cast<int>(dpi);
    }
    return SystemDpi();
}

RECT FrameAtDpi(DWORD style, DWORD exStyle, int dpi) noexcept {
    // Starting from an empty client area, the result is the frame itself: left and top come out
    // zero or negative, right and bottom zero or positive. FALSE means no menu bar is counted.
    RECT frame{0, 0, 0, 0};
    if (const auto adjust = User32Function<AdjustWindowRectExForDpiFn>("AdjustWindowRectExForDpi")) {
        if (adjust(&frame, style, FALSE, exStyle, static_cast<UINT>(dpi))) return frame;
    }
    // The system's frame is made for the system DPI: scaled from it where another is asked.
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const int system = SystemDpi();
    if (dpi != system) {
        // With the system at 96 and 144 asked for, a left edge of -8 becomes -12.
        frame = {MulDiv(frame.left, dpi, system), MulDiv(frame.top, dpi, system), MulDiv(frame.right, dpi, system),
                 MulDiv(frame.bottom, dpi, system)};
    }
    return frame;
}

int MetricAtDpi(int index, int dpi) noexcept {
    if (const auto forDpi = User32Function<GetSystemMetricsForDpiFn>("GetSystemMetricsForDpi")) {
        return forDpi(index, static_cast<UINT>(dpi));
    }
    const int system = SystemDpi();
    const int metric = GetSystemMetrics(index);
    // MulDiv rounds to nearest: a metric of 17 at 96 dpi gives 25.5 at 144, returned as 26.
    return dpi == system ? metric : MulDiv(metric, dpi, system);
}
