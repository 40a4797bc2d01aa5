// The install dialog as a player meets it: modal over the start window, closed by
// Escape or the close box, and the start window in charge again after each.
#include <gtest/gtest.h>

#include <set>

#include "tests/e2e/installer_driver.h"
#include "tests/e2e/player_session.h"
#include "tests/e2e/player_texts.h"

namespace {

// Visual style 1, which both windows switch on when they are created.
constexpr COLORREF kButtonFrame = RGB(0, 60, 115);
constexpr COLORREF kEditFrame = RGB(123, 158, 189);

class InstallDialog : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(browser_.available()) << "TOVELA_BROWSER_LOG is not set: run through tools/run_tests.sh";
        ASSERT_NO_FATAL_FAILURE(session_.WaitForStartWindow());
        start_ = session_.startWindow();
    }

    void TearDown() override {
        if (!installer().started()) return;
        // A failed step may leave the dialog open; the start window cannot close under it.
        if (const HWND dialog = installer().VisibleWindow(kInstallDialogTitle)) {
            PostClose(dialog);
            WaitUntil([&] { return !IsWindow(dialog); });
        }
        session_.Quit();
    }

    InstallerProcess& installer() { return session_.installer(); }

    [[nodiscard]] HWND StartButton(const wchar_t* caption) const { return FindChild(start_, L"Button", caption); }

    // Opens the dialog with a real click, as a player does, and checks it stands where it must.
    HWND OpenDialog() {
        const HWND dialog = session_.OpenDialog();
        if (!dialog) return nullptr;
        RECT outer;
        GetWindowRect(dialog, &outer);
        EXPECT_EQ(outer.left, 660);
        EXPECT_EQ(outer.top, 319);
        EXPECT_EQ(outer.right, 1260);
        EXPECT_EQ(outer.bottom, 761);
        const HWND box = EditBox(dialog);
        EXPECT_NE(box, nullptr) << "the dialog has no edit box";
        if (box) {
            EXPECT_EQ(ToUtf8(ControlText(box)), "") << "the folder box does not start empty";
        }
        return dialog;
    }

    // The colour of a control's left frame line, read from the screen.
    static COLORREF FrameColour(const Capture& screen, HWND control) {
        RECT outer;
        GetWindowRect(control, &outer);
        return screen.at(outer.left, (outer.top + outer.bottom) / 2);
    }

    static HWND EditBox(HWND dialog) {
        const auto edits = Children(dialog, L"Edit");
        return edits.size() == 1 ? edits[0] : nullptr;
    }

    // While the dialog is open the start window stays visible and ignores every click.
    void ExpectStartWindowIgnoresClicks(HWND dialog) {
        EXPECT_TRUE(IsWindowVisible(start_));
        EXPECT_FALSE(IsWindowEnabled(start_)) << "the start window is enabled under the dialog";
        const size_t urlsBefore = browser_.Lines().size();
        for (const wchar_t* caption : {kInstallOrUninstall, kVisitBoard, kReportProblem}) {
            ClickWithMouse(StartButton(caption));
        }
        ASSERT_TRUE(InputTaken(installer(), EditBox(dialog)))
            << "the program did not take a click given after them; focus " << ToUtf8(DescribeWindow(installer().FocusedWindow()));
        ASSERT_TRUE(BrowsersDone()) << "a stand-in browser is still running";  // what a click opened is in the log
        EXPECT_EQ(installer().CountVisible(kInstallDialogTitle), 1) << "a click opened another dialog";
        // A second open of the loaded dialog would show the fatal-error box instead.
        std::set<HWND> visible;
        for (HWND window : installer().Windows())
            if (IsWindowVisible(window)) visible.insert(window);
        EXPECT_EQ(visible, (std::set<HWND>{start_, dialog})) << "a click under the dialog showed another window";
        EXPECT_EQ(browser_.Lines().size(), urlsBefore) << "a click under the dialog opened a link";
        EXPECT_TRUE(IsWindow(dialog) && IsWindowVisible(dialog)) << "a click on the start window closed the dialog";
        EXPECT_EQ(installer().ActiveWindow(), dialog) << "the dialog lost activation to the disabled window";
    }

    void ExpectDialogGoneAndStartWindowInCharge(HWND dialog) {
        session_.ExpectDialogGone(dialog);
        if (HasFatalFailure()) return;
        EXPECT_EQ(GetForegroundWindow(), start_) << "the start window is not the foreground window";
        EXPECT_FALSE(installer().WaitForExit(0).has_value()) << "closing the dialog ended the program";
    }

    const BrowserLog browser_;
    PlayerSession session_;
    HWND start_ = nullptr;
};

}  // namespace

TEST_F(InstallDialog, ModalUntilClosedByEscapeOrCloseBoxAndTheStartWindowWorksAfterEach) {
    const size_t urlsAtStart = browser_.Lines().size();
    ParkMouse();
    const Capture startScreen = CapturePainted(nullptr);
    for (const wchar_t* caption : {kInstallOrUninstall, kVisitBoard, kReportProblem}) {
        EXPECT_EQ(FrameColour(startScreen, StartButton(caption)), kButtonFrame)
            << ToUtf8(caption) << " is not painted in the program's visual style";
    }

    const HWND first = OpenDialog();
    ASSERT_NE(first, nullptr);
    const HWND owner = GetWindow(first, GW_OWNER);
    EXPECT_TRUE(owner && owner != start_ && !IsWindowVisible(owner))
        << "the dialog must be owned by a hidden window, so it has no taskbar button";
    ParkMouse();
    SaveScreenshot(first, L"install_dialog");
    SaveScreenshot(nullptr, L"install_dialog_over_start_window");
    const Capture dialogScreen = CapturePainted(nullptr);
    const std::vector<HWND> buttons = Children(first, L"Button");
    ASSERT_EQ(buttons.size(), 3u) << "the dialog's browse, uninstall and install buttons";
    for (HWND button : buttons) {
        EXPECT_EQ(FrameColour(dialogScreen, button), kButtonFrame)
            << ToUtf8(TitleOf(button)) << " is not painted in the program's visual style";
    }
    ASSERT_NE(EditBox(first), nullptr);
    EXPECT_EQ(FrameColour(dialogScreen, EditBox(first)), kEditFrame) << "the folder box has no styled frame";

    // Escape from the folder box, where a player who has typed a path has the focus.
    const HWND box = EditBox(first);
    ASSERT_NE(box, nullptr);
    ExpectStartWindowIgnoresClicks(first);  // it leaves the focus in the folder box
    ASSERT_EQ(installer().FocusedWindow(), box);
    TypeText(box, L"C:\\Games\\Tovela");
    ASSERT_TRUE(WaitUntil([&] { return ControlText(box) == L"C:\\Games\\Tovela"; })) << "typing did not reach the box";
    PostKey(installer().FocusedWindow(), VK_ESCAPE);
    ExpectDialogGoneAndStartWindowInCharge(first);

    // Opens afresh, and this time the close box closes it.
    const HWND second = OpenDialog();
    ASSERT_NE(second, nullptr);
    ExpectStartWindowIgnoresClicks(second);
    PressCloseBox(second);
    ExpectDialogGoneAndStartWindowInCharge(second);

    // After both, the start window still opens the dialog and its links.
    const HWND third = OpenDialog();
    ASSERT_NE(third, nullptr);
    PostKey(installer().FocusedWindow() ? installer().FocusedWindow() : third, VK_ESCAPE);
    ExpectDialogGoneAndStartWindowInCharge(third);
    ClickWithMouse(StartButton(kVisitBoard));
    ASSERT_TRUE(WaitUntil([&] { return browser_.Lines().size() > urlsAtStart; })) << "the board link did not open";
    // Once the click's handler has returned and its browsers have ended, a second opening
    // would be in the log.
    ASSERT_TRUE(HandlerDone(start_)) << "the start window does not answer";
    ASSERT_TRUE(BrowsersDone()) << "a stand-in browser is still running";
    const auto urls = browser_.Lines();
    EXPECT_EQ(urls.size(), urlsAtStart + 1) << "more links were opened than the one click after the dialog";
    EXPECT_EQ(urls.back(), BoardUrl());
}
