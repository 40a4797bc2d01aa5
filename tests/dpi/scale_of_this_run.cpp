/*
 * Reads the DPI of the run from the environment and checks live windows against it. The two window
 * checks return assertion results that carry the measured numbers, so a failing test shows both
 * what was found and what was wanted.
 */
#include "tests/dpi/scale_of_this_run.h"

#include <cstdlib>

int RunDpi() {
    wchar_t value[16] = L"";
    // An unset variable and text that is no number both end as 0, which the tests refuse with
    // ASSERT_GT.
    if (GetEnvironmentVariableW(L"TOVELA_TEST_DPI", value, 16) == 0) return 0;
    return _wtoi(value);
}

Text DpiName(int dpi) { return std::to_wstring(dpi) + L"dpi"; }

testing::AssertionResult ClientIsScaled(HWND window, SIZE laidOut, int dpi) {
    RECT client;
    if (!GetClientRect(window, &client)) return testing::AssertionFailure() << "no window";
    // For example 994 laid out at 144 dpi wants 1491, and 3 % of that is 44.73, so widths from
    // 1447 to 1535 pass.
    const double wantWidth = laidOut.cx * dpi / 96.0, wantHeight = laidOut.cy * dpi / 96.0;
    const bool close = std::abs(client.right - wantWidth) <= wantWidth * 0.03 &&
                       std::abs(client.bottom - wantHeight) <= wantHeight * 0.03;
    auto result = close ? testing::AssertionSuccess() : testing::AssertionFailure();
    return result << "client area " << client.right << " x " << client.bottom << " at " << dpi << " dpi, laid out "
                  << laidOut.cx << " x " << laidOut.cy << " scaled: " << wantWidth << " x " << wantHeight;
}

testing::AssertionResult InsideWorkArea(HWND window) {
    RECT outer;
    GetWindowRect(window, &outer);
    MONITORINFO monitor{sizeof monitor};
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    // Edges may coincide: a window that exactly fills the work area counts as inside.
    const bool inside = outer.left >= work.left && outer.top >= work.top && outer.right <= work.right &&
                        outer.bottom <= work.bottom;
    auto result = inside ? testing::AssertionSuccess() : testing::AssertionFailure();
    return result << "window " << outer.left << "," << outer.top << " - " << outer.right << "," << outer.bottom
                  << ", work area " << work.left << "," << work.top << " - " << work.right << "," << work.bottom;
}
