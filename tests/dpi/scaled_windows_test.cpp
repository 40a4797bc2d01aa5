// Both windows built inside the test program at the scale of this run: the client area,
// every unit's place, the font and whether each caption fits in it, the icons, the painted
// button frames, and the layout again after the window is told it moved to a monitor of
// another scale (Wine never sends that itself).
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>

#include "platform/dpi.h"
#include "platform/test_hooks.h"
#include "tests/dpi/scale_of_this_run.h"
#include "tests/installer/installer_fixture.h"
#include "tests/support/screen_capture.h"
#include "tests/support/ui_script.h"
#include "ui/install_dialog.h"
#include "ui/start_window.h"

namespace {

constexpr UINT kDpiChanged = 0x02E0;              // WM_DPICHANGED
constexpr COLORREF kButtonFrame = RGB(0, 60, 115);  // visual style 1

// laidOutClient is the client size at 96 dpi; the checks scale it themselves.
struct WindowCase {
    const char* name;
    const WindowDef* def;
    SIZE laidOutClient;
};
const WindowCase kWindows[] = {
    {"start_window", &StartWindow, kStartWindowClient},
    {"install_dialog", &InstallDialog, kInstallDialogClient},
};

// Each TEST_P runs once for the start window and once for the dialog.
class ScaledWindows : public InstallerWindows, public testing::WithParamInterface<WindowCase> {
protected:
    void SetUp() override {
        dpi_ = RunDpi();
        // A fatal failure here returns before the base SetUp, and GoogleTest then skips the test
        // body, so no window is checked against a DPI of 0.
        ASSERT_GT(dpi_, 0) << "run through CTest (dpi_tests_<N>), which sets the scale up";
        InstallerWindows::SetUp();
    }

    // Runs `check` on the window of this case: the start window as it is, the dialog from
    // inside its own loop, which ends afterwards.
    void WithWindow(const std::function<void(HWND)>& check) {
        const WindowDef& def = *GetParam().def;
        // The fixture already has the start window up, so it is checked directly and left open.
        if (def.id == kStartWindowId) {
            check(WindowHandle(kStartWindowId));
            return;
        }
        // Queued before LoadWindow, which returns only when the dialog is gone. An ASSERT that
        // fails inside check leaves only check, so UnloadWindow still runs and ends the loop.
        QueueSteps({[&] {
            check(WindowHandle(def.id));
            UnloadWindow(def.id);
        }});
        EXPECT_TRUE(LoadWindow(def, 0, true));
        // If the dialog never opened, the step is still queued and holds references to this call's
        // locals; it must not outlive them.
        ClearSteps();
    }

    int dpi_ = 0;
};

HWND UnitHwnd(const WindowDef& def, const UnitDef& unit) { return UnitWindowHandle({def.id, unit.id}); }

// A control without a font of its own answers null; GetObjectW then fails and the structure stays
// zeroed.
LOGFONTW FontOf(HWND hwnd) {
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HGDIOBJ>(SendMessageW(hwnd, WM_GETFONT, 0, 0)), sizeof font, &font);
    return font;
}

// The default GUI font's height at 96 dpi: the stock font is made at the system's.
int StockHeightAt(int dpi) {
    LOGFONTW stock{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof stock, &stock);
    const HDC screen = GetDC(nullptr);
    const int systemDpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // lfHeight may be negative, and MulDiv keeps the sign: -18 at a system DPI of 144 becomes -24
    // for 192.
    return MulDiv(stock.lfHeight, dpi, systemDpi);
}

// The caption's size in the control's own font.
SIZE CaptionExtent(HWND control) {
    wchar_t caption[256] = L"";
    GetWindowTextW(control, caption, 256);
    const HDC dc = GetDC(control);
    // A DC from GetDC starts with the system font, so the control's own must be selected before
    // measuring, and the old one put back before the release.
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
    RECT needed{0, 0, 0, 0};
    // DT_CALCRECT only measures, and DT_SINGLELINE prevents wrapping, so the width is that of the
    // whole caption.
    DrawTextW(dc, caption, -1, &needed, DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return {needed.right, needed.bottom};
}

// Every unit at its table's place scaled to `dpi`, in the font of that DPI, its caption
// inside it; the client area scaled too.
void ExpectLaidOutAt(HWND window, const WindowCase& c, int dpi) {
    EXPECT_TRUE(ClientIsScaled(window, c.laidOutClient, dpi));
    HGDIOBJ sharedFont = nullptr;
    LOGFONTW stock{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof stock, &stock);
    for (const UnitDef& unit : c.def->units) {
        const HWND control = UnitHwnd(*c.def, unit);
        if (unit.kind == UnitKind::ZipComponent) continue;
        ASSERT_NE(control, nullptr) << ToUtf8(unit.name);
        RECT place;
        GetWindowRect(control, &place);
        // GetWindowRect answers in screen coordinates while the table counts from the client
        // area's corner. The RECT is mapped as its two corner points.
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
        // Edges are scaled, not sizes, so units that touch in the table still touch. At 120 dpi,
        // left 5 and width 5 give 6 and 13, a width of 7, where scaling the width alone would give
        // 6.
        const RECT expected{MulDiv(unit.left, dpi, 96), MulDiv(unit.top, dpi, 96),
                            MulDiv(unit.left + unit.width, dpi, 96), MulDiv(unit.top + unit.height, dpi, 96)};
        EXPECT_TRUE(EqualRect(&place, &expected))
            << ToUtf8(unit.name) << " at " << place.left << "," << place.top << " - " << place.right << ","
            << place.bottom << ", wanted " << expected.left << "," << expected.top << " - " << expected.right << ","
            << expected.bottom;

        const bool showsText = unit.kind == UnitKind::PushButton || unit.kind == UnitKind::Label ||
                               unit.kind == UnitKind::EditBox;
        if (!showsText) continue;
        const auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0));
        // The first unit with text sets the handle the others must match. Comparing handles, not
        // only shapes, shows that the font is shared and not made anew for each unit.
        if (!sharedFont) sharedFont = font;
        EXPECT_EQ(font, sharedFont) << ToUtf8(unit.name) << ": one font for each DPI";
        const LOGFONTW shape = FontOf(control);
        EXPECT_EQ(shape.lfHeight, StockHeightAt(dpi)) << ToUtf8(unit.name);
        EXPECT_STREQ(shape.lfFaceName, stock.lfFaceName) << ToUtf8(unit.name);

        // An edit box can scroll its content, so only buttons and labels must show their text
        // whole.
        if (unit.kind != UnitKind::PushButton && unit.kind != UnitKind::Label) continue;
        RECT client;
        GetClientRect(control, &client);
        const SIZE needed = CaptionExtent(control);
        // A button's frame and glow take two lines of the 96-dpi look on each side.
        const int margin = unit.kind == UnitKind::PushButton ? 2 * 2 * std::max(1, MulDiv(1, dpi, 96)) : 0;
        // At 144 dpi a line is 2 pixels (1.5 rounded up), so the margin is 8 and a caption 100
        // wide needs a button at least 108 wide. Labels have no margin.
        EXPECT_LE(needed.cx + margin, client.right) << ToUtf8(unit.caption) << " is cut off at the sides";
        EXPECT_LE(needed.cy + margin, client.bottom) << ToUtf8(unit.caption) << " is cut off at the top or bottom";
    }
}

TEST_P(ScaledWindows, ClientAreaUnitsAndFontsAreTheLayoutScaledAndEveryCaptionFits) {
    WithWindow([&](HWND window) {
        ExpectLaidOutAt(window, GetParam(), dpi_);
        EXPECT_TRUE(InsideWorkArea(window));
        if (const DpiAwareness awareness = WindowDpiAwareness(window); awareness != DpiAwareness::Unknown) {
            EXPECT_EQ(awareness, DpiAwareness::PerMonitor) << "the window is not per-monitor aware";
        }
    });
}

TEST_P(ScaledWindows, IconsAreTheSystemsSizesAtTheScale) {
    using MetricsForDpi = int WINAPI(int, UINT);
    // Looked up at run time, so the test program does not need the export in order to start. The
    // expected sizes thus come from the system and not from the scaling under test.
    const auto metric = reinterpret_cast<MetricsForDpi*>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetSystemMetricsForDpi")));
    ASSERT_NE(metric, nullptr) << "Wine has GetSystemMetricsForDpi";
    WithWindow([&](HWND window) {
        // Pairs each icon slot with the system metric for its width.
        for (const auto [which, size] : {std::pair{ICON_BIG, SM_CXICON}, std::pair{ICON_SMALL, SM_CXSMICON}}) {
            const auto icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, which, 0));
            ASSERT_NE(icon, nullptr);
            ICONINFO info{};
            ASSERT_TRUE(GetIconInfo(icon, &info));
            BITMAP bitmap{};
            // An icon without colour has only a mask, which is double in height but not in width,
            // so the width still compares. GetIconInfo hands out copies of both bitmaps, which the
            // caller must delete.
            GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
            if (info.hbmColor) DeleteObject(info.hbmColor);
            DeleteObject(info.hbmMask);
            EXPECT_EQ(bitmap.bmWidth, metric(size, static_cast<UINT>(dpi_))) << (which == ICON_BIG ? "big" : "small");
        }
    });
}

TEST_P(ScaledWindows, AMoveToAMonitorOfAnotherScaleLaysTheWindowOutForIt) {
    // Must differ from the DPI of the run, or the message would change nothing: 192 goes to 120,
    // every other scale to 192.
    const int other = dpi_ == 192 ? 120 : 192;
    WithWindow([&](HWND window) {
        RECT before;
        GetWindowRect(window, &before);
        // The old outer size in proportion, at a new corner: from 96 to 192 dpi a window 1000 wide
        // is suggested from 100 to 2100.
        const RECT suggested{100, 80, 100 + MulDiv(before.right - before.left, other, dpi_),
                             80 + MulDiv(before.bottom - before.top, other, dpi_)};
        // The DPI travels in both words of wParam, for X and Y. SendMessageW returns after the
        // window has handled it, so the checks can follow at once.
        SendMessageW(window, kDpiChanged, MAKEWPARAM(other, other), reinterpret_cast<LPARAM>(&suggested));
        ExpectLaidOutAt(window, GetParam(), other);
        RECT moved;
        GetWindowRect(window, &moved);
        EXPECT_EQ(moved.left, 100);
        EXPECT_EQ(moved.top, 80);

        // And back: exactly as it was.
        SendMessageW(window, kDpiChanged, MAKEWPARAM(dpi_, dpi_), reinterpret_cast<LPARAM>(&before));
        ExpectLaidOutAt(window, GetParam(), dpi_);
        RECT after;
        GetWindowRect(window, &after);
        // An exact match is wanted because each layout must start from the table. Scaling the
        // current sizes instead would gather rounding errors on the way there and back.
        EXPECT_TRUE(EqualRect(&after, &before)) << after.left << "," << after.top << " - " << after.right << ","
                                                << after.bottom;
    });
}

// The names become part of the test names, where GoogleTest allows only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(BothWindows, ScaledWindows, testing::ValuesIn(kWindows),
                         [](const auto& info) { return std::string(info.param.name); });


using ScaledButtons = InstallerWindows;

TEST_F(ScaledButtons, FramesArePaintedAsThickAsTheScaleMakesAPixel) {
    const int dpi = RunDpi();
    ASSERT_GT(dpi, 0);
    // One pixel of the 96-dpi look, rounded: 1 at 120 dpi, 2 at 144 and at 192.
    const int line = std::max(1, MulDiv(1, dpi, 96));
    SetCursorPos(5, 5);  // no button hovered
    const HWND button = UnitWindowHandle(start_window::按钮1);
    // RDW_UPDATENOW paints before the call returns, so the capture does not catch an older
    // picture.
    RedrawWindow(button, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const Capture shown = CaptureWindow(button);
    // The loop and the check after it read columns 0 up to and including line, so the capture must
    // be wider than that.
    ASSERT_GT(shown.width, line);
    // Halfway down, the row crosses the left side of the frame well away from its top and bottom.
    const int middle = shown.height / 2;
    for (int x = 0; x < line; ++x) EXPECT_EQ(shown.at(x, middle), kButtonFrame) << "column " << x << " of the frame";
    EXPECT_NE(shown.at(line, middle), kButtonFrame) << "the frame is thicker than " << line << " pixels";
}

}  // namespace
