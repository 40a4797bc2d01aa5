// The start window's two link buttons and its keyboard, driven from outside.
#include <gtest/gtest.h>

#include "tests/e2e/installer_driver.h"
#include "tests/e2e/player_texts.h"

// Drives one installer process through both link clicks, then Escape, then closing. Each click is
// judged by the lines the browser log gains, and the Escape step needs the clicks first, since
// they leave the focus on a control.
TEST(StartWindow, EachLinkButtonOpensExactlyItsUrlAndEscapeLeavesTheWindowOpen) {
    const BrowserLog browser;
    ASSERT_TRUE(browser.available()) << "TOVELA_BROWSER_LOG is not set: run through tools/run_tests.sh";
    PlayerFolder player(L"download", ArchiveBeside::File);
    TempFolder workingFolder(L"tovela-e2e-cwd");
    InstallerProcess installer(player.installer(), workingFolder.path());
    ASSERT_TRUE(installer.started()) << "CreateProcessW failed, error " << installer.startError();
    const HWND window = installer.WaitForWindow(kStartWindowTitle);
    ASSERT_NE(window, nullptr) << "the start window did not appear";

    struct Link {
        const wchar_t* caption;
        std::string url;
    } links[] = {{kVisitBoard, BoardUrl()}, {kReportProblem, ReleaseThreadUrl()}};
    for (const Link& link : links) {
        SCOPED_TRACE(ToUtf8(link.caption));
        const HWND button = FindChild(window, L"Button", link.caption);
        ASSERT_NE(button, nullptr);
        // The log is not emptied between the buttons, so each pass counts from its own start: with
        // 0 lines at first, the second pass starts at 1 and must end at 2.
        const size_t before = browser.Lines().size();
        ClickWithMouse(button);
        ASSERT_TRUE(WaitUntil([&] { return browser.Lines().size() > before; }))
            << "no URL reached the browser within " << kWaitMs << " ms";
        // Once the click's handler has returned and its browsers have ended, a second
        // opening would be in the log.
        ASSERT_TRUE(HandlerDone(window)) << "the start window does not answer";
        ASSERT_TRUE(BrowsersDone()) << "a stand-in browser is still running";
        const auto lines = browser.Lines();
        // The wait above is content with any growth, so only this exact count catches a click that
        // opens two links.
        ASSERT_EQ(lines.size(), before + 1) << "the button opened more than one link";
        EXPECT_EQ(lines.back(), link.url);
    }

    const HWND focus = installer.FocusedWindow();
    ASSERT_NE(focus, nullptr) << "no control of the start window has the focus after a click on it";
    PostKey(focus, VK_ESCAPE);
    // Messages posted to one thread are taken in order, so a later key being taken shows that
    // Escape was handled before the window is checked.
    const bool taken = PostedTaken(installer);
    EXPECT_TRUE(IsWindow(window) && IsWindowVisible(window)) << "Escape closed the start window";
    EXPECT_TRUE(taken) << "the start window took no key posted after Escape";
    // A timeout of 0 only asks whether the process has ended already; no exit code means it still
    // runs.
    EXPECT_FALSE(installer.WaitForExit(0).has_value());

    PostClose(window);
    const auto exitCode = installer.WaitForExit();
    ASSERT_TRUE(exitCode.has_value()) << "still running " << kWaitMs << " ms after WM_CLOSE";
    EXPECT_EQ(*exitCode, 0u);
}
