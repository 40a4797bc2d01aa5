// The real installer at the scale of this run, as a player meets it: both windows scaled
// and inside the work area, per-monitor aware, and the dialog brought back to the front
// when the start window is (as its taskbar button does). Screenshots of both are kept.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/dpi.h"
#include "tests/dpi/scale_of_this_run.h"
#include "tests/e2e/installer_driver.h"
#include "tests/e2e/player_texts.h"

namespace {

// Whether `upper` is in front of `lower` among the top-level windows.
bool InFrontOf(HWND upper, HWND lower) {
    for (HWND below = GetWindow(upper, GW_HWNDNEXT); below; below = GetWindow(below, GW_HWNDNEXT)) {
        if (below == lower) return true;
    }
    return false;
}

void ExpectPerMonitorAware(HWND window) {
    const DpiAwareness awareness = WindowDpiAwareness(window);
    if (awareness == DpiAwareness::Unknown) return;  // not asked where Windows cannot say
    EXPECT_EQ(awareness, DpiAwareness::PerMonitor) << ToUtf8(DescribeWindow(window)) << " is not per-monitor aware";
}

TEST(PlayerAtScale, BothWindowsScaledAndTheStartWindowBringsTheDialogToTheFront) {
    const int dpi = RunDpi();
    ASSERT_GT(dpi, 0) << "run through CTest (dpi_tests_<N>), which sets the scale up";
    PlayerFolder player(L"download", ArchiveBeside::File);
    TempFolder workingFolder(L"tovela-dpi-cwd");
    InstallerProcess installer(player.installer(), workingFolder.path());
    ASSERT_TRUE(installer.started()) << "CreateProcessW failed, error " << installer.startError();

    const HWND start = installer.WaitForWindow(kStartWindowTitle);
    ASSERT_NE(start, nullptr) << "no start window";
    EXPECT_TRUE(ClientIsScaled(start, kStartWindowClient, dpi));
    EXPECT_TRUE(InsideWorkArea(start));
    ExpectPerMonitorAware(start);
    ParkMouse();
    SaveScreenshot(start, L"start_window_" + DpiName(dpi));

    PressButton(FindChild(start, L"Button", kInstallOrUninstall));
    const HWND dialog = installer.WaitForWindow(kInstallDialogTitle);
    ASSERT_NE(dialog, nullptr) << "the dialog did not open";
    EXPECT_TRUE(ClientIsScaled(dialog, kInstallDialogClient, dpi));
    EXPECT_TRUE(InsideWorkArea(dialog));
    ExpectPerMonitorAware(dialog);
    ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == dialog; })) << "the dialog did not come to the front";
    SaveScreenshot(dialog, L"install_dialog_" + DpiName(dpi));
    SaveScreenshot(nullptr, L"install_dialog_over_start_window_" + DpiName(dpi));

    // The start window's taskbar button brings it to the foreground; the dialog must come back over it.
    ASSERT_TRUE(SetForegroundWindow(start));
    // The installer's thread takes the activation in its own time: a message sent after it
    // comes back once the start window has been activated.
    DWORD_PTR ignored = 0;
    ASSERT_TRUE(SendMessageTimeoutW(start, WM_NULL, 0, 0, SMTO_NORMAL, kWaitMs, &ignored)) << "the installer hangs";
    EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == dialog && installer.ActiveWindow() == dialog; }))
        << "foreground " << ToUtf8(DescribeWindow(GetForegroundWindow())) << ", active "
        << ToUtf8(DescribeWindow(installer.ActiveWindow()));
    // The stacking order follows the activation in the window system's own time.
    EXPECT_TRUE(WaitUntil([&] { return InFrontOf(dialog, start); })) << "the dialog is behind the start window";
    EXPECT_FALSE(IsWindowEnabled(start)) << "the start window is enabled under the dialog";
    const HWND owner = GetWindow(dialog, GW_OWNER);
    EXPECT_TRUE(owner && owner != start && !IsWindowVisible(owner)) << "the dialog must keep its hidden owner";

    // Closing the dialog still hands the front back to the start window.
    PostKey(installer.FocusedWindow() ? installer.FocusedWindow() : dialog, VK_ESCAPE);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); })) << "Escape did not close the dialog";
    EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == start && IsWindowEnabled(start); }))
        << "foreground " << ToUtf8(DescribeWindow(GetForegroundWindow()));

    PostClose(start);
    const auto exitCode = installer.WaitForExit();
    ASSERT_TRUE(exitCode.has_value()) << "still running after WM_CLOSE";
    EXPECT_EQ(*exitCode, 0u);
}

TEST(ScaleOfThisRun, TheSystemShowsTheScaleAndTheScreenThisRunSetsUp) {
    const HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), RunDpi());
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 3840);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 2160);
}

}  // namespace
