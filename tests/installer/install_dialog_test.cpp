/*
 * Opens the install dialog inside the test process and checks its layout, its ways of closing, its
 * progress bar and its folder browser. Each test hands WithDialog a list of steps, which run while
 * the dialog is open and read or change its controls through window handles or unit properties.
 * The last step has to close the dialog, since WithDialog returns only after that. The start
 * window is shared with the dialog: it is disabled while the dialog is open and must be enabled
 * again afterwards.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include "tests/installer/installer_fixture.h"
#include "tests/support/message_box_answerer.h"
#include "tests/support/screen_capture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/ui_script.h"
#include "ui/install_dialog.h"
#include "ui/install_dialog_handlers.h"
#include "ui/start_window.h"

namespace {

using namespace install_dialog;
using InstallDialogLayout = InstallerWindows;

// What one control must look like. `rect` is in client coordinates of the dialog, and `visible`
// and `tabStop` are compared with the window style bits.
struct ControlRow {
    UnitRef unit;
    const wchar_t* windowClass;
    RECT rect;
    const wchar_t* caption;
    bool visible, tabStop;
};

// In stacking order, the first on top.
const ControlRow kControls[] = {
    {标签1, L"TovelaLabel", {16, 304, 232, 328}, L"汉化安装中，请耐心等待完成...", false, false},
    {进度条1, L"msctls_progress32", {10, 363, 578, 379}, L"", true, false},
    {卸载汉化按钮, L"Button", {352, 385, 448, 409}, L"卸载汉化", true, true},
    {安装汉化按钮, L"Button", {484, 385, 580, 409}, L"进行安装", true, true},
    {浏览文件夹按钮, L"Button", {384, 305, 582, 329}, L"选择《Tovela》的游戏目录", true, true},
    {本体路径框, L"Edit", {5, 335, 583, 359}, L"", true, true},
    {图片框1, L"TovelaPicture", {-5, -1, 595, 299}, L"", true, false},
};

// Opens the dialog, runs the steps inside it, and returns once it is gone.
// The steps may hold the caller's locals: none is left to run once the dialog is gone.
void WithDialog(std::initializer_list<Step> steps) {
    // The steps have to be queued before LoadWindow, which does not return while the dialog is
    // open. ClearSteps afterwards drops whatever did not run, so that no step is left holding
    // references to locals that are gone.
    QueueSteps(steps);
    EXPECT_TRUE(LoadWindow(InstallDialog, 0, true));
    ClearSteps();
}

// The key is posted rather than sent, so it passes through the message loop like a real key press.
// The focus is put in the edit box first, as that is where the key is meant to arrive.
void Escape() {
    const HWND edit = UnitWindowHandle(本体路径框);
    SetFocus(edit);
    PostMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
}

TEST_F(InstallDialogLayout, DialogIsCentredOwnedAndLaidOutAsListed) {
    WithDialog({[] {
        const HWND dialog = WindowHandle(kInstallDialogId);
        RECT outer;
        GetWindowRect(dialog, &outer);
        // An outer size of 600 by 442 whose middle is (960, 540), the middle of a 1920 by 1080
        // screen. These are fixed screen coordinates, so a different screen size or window frame
        // would change them.
        const RECT expected{660, 319, 1260, 761};
        EXPECT_TRUE(EqualRect(&outer, &expected))
            << outer.left << "," << outer.top << "," << outer.right << "," << outer.bottom;
        wchar_t title[64];
        GetWindowTextW(dialog, title, 64);
        EXPECT_STREQ(title, L"汉化安装与卸载");
        const LONG style = GetWindowLongW(dialog, GWL_STYLE);
        EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN), WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN);
        EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
        EXPECT_EQ(GetWindow(dialog, GW_OWNER), FrameworkOwnerWindow()) << "no taskbar button of its own";
        // The start window is not the owner, so nothing in Windows disables it on its own; it must
        // stay visible yet refuse input while the dialog is open.
        EXPECT_FALSE(IsWindowEnabled(WindowHandle(kStartWindowId)));
        EXPECT_TRUE(IsWindowVisible(WindowHandle(kStartWindowId)));

        // GW_CHILD gives the topmost child and GW_HWNDNEXT the one below it, so walking along with
        // kControls checks the stacking order, and a null handle after the last row shows that
        // there are no further child windows.
        HWND child = GetWindow(dialog, GW_CHILD);
        for (const ControlRow& row : kControls) {
            const HWND hwnd = UnitWindowHandle(row.unit);
            const std::string name = ToUtf8(row.windowClass);
            ASSERT_NE(hwnd, nullptr) << name;
            EXPECT_EQ(child, hwnd) << "stacking order at " << name;
            child = GetWindow(child, GW_HWNDNEXT);
            EXPECT_EQ(ClassOf(hwnd), row.windowClass);
            const RECT rect = InstallerWindows::ClientRect(hwnd);
            EXPECT_TRUE(EqualRect(&rect, &row.rect)) << name << " at " << rect.left << "," << rect.top;
            wchar_t caption[64] = L"";
            GetWindowTextW(hwnd, caption, 64);
            EXPECT_STREQ(caption, row.caption) << name;
            const LONG controlStyle = GetWindowLongW(hwnd, GWL_STYLE);
            // Reads the control's own style bit, as IsWindowVisible would also depend on its
            // parent windows.
            EXPECT_EQ((controlStyle & WS_VISIBLE) != 0, row.visible) << name << ": hidden, not merely empty";
            EXPECT_EQ((controlStyle & WS_TABSTOP) != 0, row.tabStop) << name;
        }
        EXPECT_EQ(child, nullptr) << "the ZIP component has no window";

        const HWND bar = UnitWindowHandle(进度条1);
        EXPECT_EQ(GetWindowLongW(bar, GWL_STYLE) & (PBS_SMOOTH | PBS_VERTICAL), 0);
        EXPECT_TRUE(GetWindowLongW(bar, GWL_EXSTYLE) & WS_EX_STATICEDGE);
        // With TRUE the message returns the low limit of the range, with FALSE the high one.
        EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, TRUE, 0), 0);
        EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 100);
        const HWND edit = UnitWindowHandle(本体路径框);
        const LONG editStyle = GetWindowLongW(edit, GWL_STYLE);
        EXPECT_TRUE(editStyle & ES_AUTOHSCROLL);
        EXPECT_EQ(editStyle & (ES_READONLY | ES_PASSWORD | ES_MULTILINE | ES_NOHIDESEL), 0);
        EXPECT_TRUE(GetWindowLongW(edit, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);

        // Paints the dialog, its children and its frame at once, so that the picture does not show
        // areas still waiting to be drawn.
        RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
        SavePng(CaptureWindow(dialog), ScreenshotFolder() + L"\\install_dialog_inprocess.png");
        UnloadWindow(kInstallDialogId);
    }});
    EXPECT_TRUE(IsWindowEnabled(WindowHandle(kStartWindowId)));
}

// However the dialog is closed, it must be unloaded and the start window must be both enabled and
// active. A disabled window cannot be activated by the user, so the order in which the dialog
// gives these back matters.
TEST_F(InstallDialogLayout, EveryWayOfClosingGivesTheStartWindowBackActive) {
    struct Case {
        const char* name;
        void (*close)();
    } cases[] = {
        {"escape in the folder box", Escape},
        {"close box", [] { PostMessageW(WindowHandle(kInstallDialogId), WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"unloaded", [] { UnloadWindow(kInstallDialogId); }},
    };
    for (const Case& c : cases) {
        WithDialog({[&] { c.close(); }});
        // Messages still queued after the close are handled first, so the checks see the settled
        // state.
        PumpPending();
        EXPECT_FALSE(IsWindowLoaded(kInstallDialogId)) << c.name;
        EXPECT_TRUE(IsWindowEnabled(WindowHandle(kStartWindowId))) << c.name;
        EXPECT_EQ(GetActiveWindow(), WindowHandle(kStartWindowId)) << c.name;
    }
}

// The first opening changes the folder, the label's visibility and caption, and the bar's
// position. The second must show the starting value of all four, so nothing may be kept from one
// opening to the next.
TEST_F(InstallDialogLayout, EachOpeningStartsAfresh) {
    WithDialog({[] {
        SetUnitProperty(本体路径框, prop::kContent, L"C:\\Games\\Tovela");
        SetUnitProperty(标签1, prop::kVisible, true);
        SetUnitProperty(标签1, prop::kCaption, L"汉化安装完成");
        ZIP压缩1_ExtractProgress(60);
        UnloadWindow(kInstallDialogId);
    }});
    WithDialog({[] {
        EXPECT_EQ(GetUnitText(本体路径框, prop::kContent), L"");
        EXPECT_EQ(std::get<std::int32_t>(GetUnitProperty(标签1, prop::kVisible)), 0);
        EXPECT_EQ(GetUnitText(标签1, prop::kCaption), L"汉化安装中，请耐心等待完成...");
        EXPECT_EQ(std::get<std::int32_t>(GetUnitProperty(进度条1, prop::kPosition)), 0);
        UnloadWindow(kInstallDialogId);
    }});
}

TEST_F(InstallDialogLayout, ProgressEventsMoveTheBarWithinItsRange) {
    WithDialog({[] {
        struct Case {
            int percent, shown;
        } cases[] = {{0, 0}, {28, 28}, {99, 99}, {100, 100}, {150, 100}, {-5, 0}};
        for (const Case& c : cases) {
            // Raises the event on the ZIP component instead of calling the handler, so the link
            // between the two is tested as well.
            EXPECT_EQ(RaiseUnitEvent(ZIP压缩1, 1, c.percent), EventReply::Nothing) << "the handler never cancels";
            EXPECT_EQ(std::get<std::int32_t>(GetUnitProperty(进度条1, prop::kPosition)), c.shown) << c.percent;
        }
        UnloadWindow(kInstallDialogId);
    }});
}

// The bar is drawn as Windows draws this control, in segments, under Wine too, whose
// themed bar is one smooth fill (and costs forty times as much to paint).
TEST_F(InstallDialogLayout, TheBarIsDrawnInSegments) {
    WithDialog({[] {
        ZIP压缩1_ExtractProgress(50);
        const Capture capture = PrintClient(UnitWindowHandle(进度条1));
        SavePng(capture, ScreenshotFolder() + L"\\install_dialog_bar_half.png");
        // Along the middle row of the filled half: runs of the bar's colour parted by gaps.
        const int y = capture.height / 2;
        // Three pixels from the right edge the bar is empty at 50 percent, so this pixel gives the
        // background colour, and any other colour in the row counts as filled.
        const COLORREF gap = capture.at(capture.width - 3, y);  // the empty half
        int segments = 0;
        bool inSegment = false;
        // Leaves out two pixels at the left edge and two before the middle, where a border or a
        // cut segment could blur the count.
        for (int x = 2; x < capture.width / 2 - 2; ++x) {
            const bool filled = capture.at(x, y) != gap;
            // A segment is counted at its first filled pixel only: the row filled, filled, gap,
            // filled gives 2, while an unbroken fill gives 1.
            if (filled && !inSegment) ++segments;
            inSegment = filled;
        }
        EXPECT_GE(segments, 10) << "a smooth (themed) bar has one";
        UnloadWindow(kInstallDialogId);
    }});
}

TEST_F(InstallDialogLayout, BrowserFillsTheFolderBoxAndACancelEmptiesIt) {
    TempFolder folder(L"游戏目录");
    DialogAnswerer boxes;
    WithDialog({[&] {
        // The answer is registered before the click, so it is ready when the browser opens. The
        // click is posted, so this step can end without waiting for the browser to close.
        boxes.Then({Answer::BrowseTo, IDOK, folder.path(), [](HWND) {
                            EXPECT_FALSE(IsWindowEnabled(WindowHandle(kStartWindowId)));
                        }});
        PostMessageW(UnitWindowHandle(浏览文件夹按钮), BM_CLICK, 0, 0);
    },
                Step::Until([&] { return boxes.unanswered() == 0 && !GetUnitText(本体路径框, prop::kContent).empty(); }),
                [&] {
                    // The wait before this step asks for a filled box as well as a used answer,
                    // because the browser is answered before the path can reach the box.
                    EXPECT_EQ(GetUnitText(本体路径框, prop::kContent), folder.path());
                    // The box holds a path at this point, so finding it empty afterwards proves
                    // that the cancel cleared it.
                    boxes.ThenCancelBrowser();
                    PostMessageW(UnitWindowHandle(浏览文件夹按钮), BM_CLICK, 0, 0);
                },
                Step::Until([&] { return boxes.unanswered() == 0 && GetUnitText(本体路径框, prop::kContent).empty(); }),
                [] {
                    EXPECT_EQ(GetUnitText(本体路径框, prop::kContent), L"") << "a cancelled browser empties the box";
                    EXPECT_EQ(GetActiveWindow(), WindowHandle(kInstallDialogId));
                    UnloadWindow(kInstallDialogId);
                }});
    // Has to hold before the first box is indexed, and shows that the two clicks opened one box
    // each.
    ASSERT_EQ(boxes.seen().size(), 2u);
    EXPECT_TRUE(boxes.seen()[0].isFolderBrowser);
    EXPECT_EQ(boxes.unanswered(), 0u);
}

}  // namespace
