/*
 * Loads a small window with a button and an edit box and reads one screen pixel from the top edge
 * of each to tell which visual style drew it. Load and Unload bracket each look, but the style
 * outlives the window, so the test sets it again before every load. TopEdgeColour repaints the
 * control and waits for the screen to settle before it reads.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/framework.h"
#include "platform/test_hooks.h"
#include "tests/support/screen_capture.h"

namespace {

constexpr WindowId kStyledId = 0x7101;
constexpr UnitRef kSelf{kStyledId, 0x300}, kButton{kStyledId, 0x301}, kEdit{kStyledId, 0x302};

constexpr UnitDef kUnits[] = {
    {.name = L"button", .id = kButton.unit, .kind = UnitKind::PushButton, .left = 20, .top = 20, .width = 120,
     .height = 30, .caption = L"进行安装", .tabStop = true},
    {.name = L"edit", .id = kEdit.unit, .kind = UnitKind::EditBox, .left = 20, .top = 70, .width = 200,
     .height = 24, .tabStop = true},
};
const WindowDef kStyled{.name = L"styled", .id = kStyledId, .selfUnit = kSelf.unit, .title = L"样式",
                        .outerWidth = 300, .outerHeight = 200, .visible = true, .units = kUnits};

// The colour in the middle of a control's top edge, as the screen shows it.
COLORREF TopEdgeColour(UnitRef unit) {
    const HWND hwnd = UnitWindowHandle(unit);
    // RDW_FRAME includes the non-client area, where an edit box can have its border; without it an
    // old edge could be read.
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW | RDW_ERASE);
    GdiFlush();
    const Capture capture = CapturePainted(hwnd);
    return capture.at(capture.width / 2, 0);
}

Text Describe(COLORREF c) {
    return L"RGB(" + std::to_wstring(GetRValue(c)) + L"," + std::to_wstring(GetGValue(c)) + L"," +
           std::to_wstring(GetBValue(c)) + L")";
}

void Load() {
    EXPECT_TRUE(LoadWindow(kStyled, 0, false));
    UpdateWindow(WindowHandle(kStyledId));
}

void Unload() {
    DestroyWindow(WindowHandle(kStyledId));
    // Messages still queued are dispatched here, so that none is left over for the next window.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

}  // namespace

TEST(VisualStyle, FramesAreDrawnInTheStylesColoursForPresentAndLaterControls) {
    struct Case {
        const char* when;
        bool styleFirst;
    } cases[] = {{"controls made before the style", false}, {"controls made after the style", true}};
    for (const Case& c : cases) {
        // A turn ends with style 1 set, so each one starts again from 0; the first case then sees
        // the switch happen on existing controls.
        SetVisualStyle(0);
        if (c.styleFirst) SetVisualStyle(1);
        Load();
        if (!c.styleFirst) SetVisualStyle(1);
        EXPECT_EQ(TopEdgeColour(kButton), RGB(0, 60, 115)) << c.when << ": " << ToUtf8(Describe(TopEdgeColour(kButton)));
        EXPECT_EQ(TopEdgeColour(kEdit), RGB(123, 158, 189)) << c.when << ": " << ToUtf8(Describe(TopEdgeColour(kEdit)));

        // Only a difference from the enabled colour is required, and the button is enabled again
        // before the screenshot.
        SetUnitProperty(kButton, prop::kDisabled, true);
        EXPECT_NE(TopEdgeColour(kButton), RGB(0, 60, 115)) << c.when << ": a disabled button looks disabled";
        SetUnitProperty(kButton, prop::kDisabled, false);

        const Capture shot = CaptureWindow(WindowHandle(kStyledId));
        SavePng(shot, ScreenshotFolder() + (c.styleFirst ? L"\\style_after.png" : L"\\style_before.png"));
        Unload();
    }

    SetVisualStyle(0);
    Load();
    EXPECT_NE(TopEdgeColour(kButton), RGB(0, 60, 115)) << "style 0 leaves the classic look";
    Unload();
}
