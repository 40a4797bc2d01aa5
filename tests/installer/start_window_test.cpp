/*
 * Checks the start window that the fixture has loaded against fixed expectations: its place,
 * styles and title, then its buttons, then its picture. The first two cases ask Windows about the
 * live handles. The last one reads the screen itself, so the window has to be visible and
 * uncovered. Positions are in pixels and hold for a screen of 1920 x 1080.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "assets/resource_ids.h"
#include "build_settings.h"
#include "platform/picture.h"
#include "tests/installer/installer_fixture.h"
#include "tests/support/screen_capture.h"
#include "ui/start_window.h"

namespace {

using StartWindowLayout = InstallerWindows;

// The rectangle is in the start window's client coordinates and is compared exactly. Each button
// listed is 100 wide and 30 high.
struct ButtonRow {
    UnitRef unit;
    RECT rect;
    const wchar_t* caption;
};

// In stacking order, the first on top.
const ButtonRow kButtons[] = {
    {start_window::按钮1, {850, 167, 950, 197}, L"汉化问题报错"},
    {start_window::安装或卸载按钮, {850, 69, 950, 99}, L"安装或卸载"},
    {start_window::访问汉化组贴吧按钮, {850, 117, 950, 147}, L"访问汉化组贴吧"},
};

TEST_F(StartWindowLayout, WindowIsCentredFixedAndTitled) {
    const HWND hwnd = WindowHandle(kStartWindowId);
    ASSERT_TRUE(IsWindowVisible(hwnd));
    RECT outer;
    GetWindowRect(hwnd, &outer);
    ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920) << "the tests run on a 1920 x 1080 screen";
    // A window of 1000 x 600 in the middle: (1920 - 1000) / 2 = 460 from the left and (1080 - 600)
    // / 2 = 240 from the top.
    EXPECT_EQ(outer.left, 460);
    EXPECT_EQ(outer.top, 240);
    EXPECT_EQ(outer.right, 1460);
    EXPECT_EQ(outer.bottom, 840);

    wchar_t title[128];
    GetWindowTextW(hwnd, title, 128);
    EXPECT_STREQ(title, L"《Tovela》汉化" TOVELA_VERSION_SHORT L"安装与卸载程序 By" TOVELA_AUTHOR);

    const DWORD style = GetWindowLongW(hwnd, GWL_STYLE);
    for (DWORD wanted : std::initializer_list<DWORD>{WS_CAPTION, WS_SYSMENU, WS_MINIMIZEBOX, WS_CLIPCHILDREN}) {
        // WS_CAPTION is made of two bits, so the masked value is compared with the whole style; a
        // test for nonzero would pass with only one of them set.
        EXPECT_EQ(style & wanted, wanted) << std::hex << wanted;
    }
    for (DWORD unwanted : std::initializer_list<DWORD>{WS_THICKFRAME, WS_MAXIMIZEBOX, WS_POPUP, WS_CHILD}) {
        EXPECT_EQ(style & unwanted, 0u) << std::hex << unwanted;
    }
    const DWORD exStyle = GetWindowLongW(hwnd, GWL_EXSTYLE);
    for (DWORD unwanted : std::initializer_list<DWORD>{WS_EX_TOPMOST, WS_EX_TOOLWINDOW, WS_EX_DLGMODALFRAME, WS_EX_CLIENTEDGE, WS_EX_STATICEDGE}) {
        EXPECT_EQ(exStyle & unwanted, 0u) << std::hex << unwanted;
    }
    EXPECT_EQ(GetWindow(hwnd, GW_OWNER), nullptr) << "its own taskbar button";
    EXPECT_NE(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0), 0);
}

TEST_F(StartWindowLayout, ButtonsAreStackedPlacedAndCaptionedAsListed) {
    const HWND window = WindowHandle(kStartWindowId);
    // GW_CHILD gives the topmost child and GW_HWNDNEXT the one below it, so walking along with the
    // table checks the stacking order. After the last row the walk must have run out, which proves
    // there are no further controls.
    HWND child = GetWindow(window, GW_CHILD);
    for (const ButtonRow& row : kButtons) {
        const HWND button = UnitWindowHandle(row.unit);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(child, button) << "stacking order";
        child = GetWindow(child, GW_HWNDNEXT);
        EXPECT_EQ(ClassOf(button), L"Button");
        const RECT rect = ClientRect(button);
        EXPECT_TRUE(EqualRect(&rect, &row.rect)) << ToUtf8(row.caption);
        wchar_t caption[64];
        GetWindowTextW(button, caption, 64);
        EXPECT_STREQ(caption, row.caption);
        const LONG style = GetWindowLongW(button, GWL_STYLE);
        EXPECT_EQ(style & BS_TYPEMASK, BS_PUSHBUTTON) << "no default-button style";
        EXPECT_TRUE(style & WS_TABSTOP);
        EXPECT_TRUE(IsWindowVisible(button) && IsWindowEnabled(button));
        // A stock object has one shared handle, so comparing handles is enough.
        EXPECT_EQ(reinterpret_cast<HGDIOBJ>(SendMessageW(button, WM_GETFONT, 0, 0)), GetStockObject(DEFAULT_GUI_FONT));
    }
    EXPECT_EQ(child, nullptr) << "no other controls";
}

TEST_F(StartWindowLayout, PictureIsStretchedOverTheWholeClientArea) {
    const HWND hwnd = WindowHandle(kStartWindowId);
    // RDW_UPDATENOW has the painting done before the call returns, so the capture further down
    // doesn't catch a stale window.
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    RECT client;
    GetClientRect(hwnd, &client);
    const auto picture = LoadJpegResource(IDR_START_BACKGROUND);
    ASSERT_TRUE(picture);

    // What the picture should look like at the client area's size.
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // The same drawing code at the same size gives the reference, so scaling affects both sides
    // alike.
    picture->Draw(memory, client);
    POINT origin{0, 0};
    // The capture is of the screen, so each client point is shifted by the client area's corner
    // before it is looked up.
    ClientToScreen(hwnd, &origin);
    const Capture shown = CaptureScreen();
    int compared = 0, differing = 0;
    for (int y = 2; y < client.bottom - 2; y += 37) {
        for (int x = 2; x < client.right - 2; x += 41) {
            // The rectangle around all three buttons, 850 to 950 across and 69 to 197 down,
            // widened by 8 to 10 pixels.
            if (x >= 840 && x <= 960 && y >= 60 && y <= 205) continue;  // the buttons
            const COLORREF expected = GetPixel(memory, x, y);
            const COLORREF seen = shown.at(origin.x + x, origin.y + y);
            ++compared;
            // Each colour channel may be off by up to 24: with 100 expected, 124 still passes and
            // 125 counts as differing.
            if (abs(GetRValue(expected) - GetRValue(seen)) > 24 || abs(GetGValue(expected) - GetGValue(seen)) > 24 ||
                abs(GetBValue(expected) - GetBValue(seen)) > 24) {
                ++differing;
            }
        }
    }
    // A bitmap can't be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    // Fewer than one point in fifty may differ; of 350 compared, 6 would pass and 7 would fail.
    EXPECT_LT(differing, compared / 50) << differing << " of " << compared << " points differ";
    SavePng(CaptureWindow(hwnd), ScreenshotFolder() + L"\\start_window_inprocess.png");
}

}  // namespace
