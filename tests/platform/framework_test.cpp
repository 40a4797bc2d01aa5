/*
 * Drives the window framework with live windows and real messages, then checks picture decoding,
 * scaling and painting. The handlers bound in the window tables record into globals, which the
 * fixture resets before it loads the main window for each of its tests. Modal tests queue their
 * steps first, because LoadWindow on a modal dialog returns only after the dialog has closed.
 * Picture tests draw into a memory bitmap and compare pixels, and the last one compares that
 * result with the screen. A test that closes the last window leaves a quit message, which has to
 * be taken out of the queue.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string_view>
#include <vector>

#include "assets/resource_ids.h"
#include "platform/framework.h"
#include "platform/test_hooks.h"
#include "platform/picture.h"
#include "platform/resources.h"
#include "tests/support/message_box_answerer.h"
#include "tests/support/screen_capture.h"
#include "tests/support/ui_script.h"

namespace {

constexpr WindowId kMainId = 0x7001, kDialogId = 0x7002;
constexpr UnitRef kMain{kMainId, 0x100}, kButton{kMainId, 0x101}, kEdit{kMainId, 0x102}, kLabel{kMainId, 0x103},
    kBar{kMainId, 0x104}, kZip{kMainId, 0x105}, kQueryZip{kMainId, 0x106};
constexpr UnitRef kDialog{kDialogId, 0x200}, kDialogEdit{kDialogId, 0x201};

int g_clicks = 0;
// Starts at the value a test must not find, so a created event that never ran fails the check as
// well.
bool g_visibleDuringCreated = true;
bool g_unloadInCreated = false;
bool g_allowClose = true;
int g_lastEvent = -1;
bool g_queryAnswer = true;

void CountClick() { ++g_clicks; }
// Runs inside LoadWindow, before the window is shown. With g_unloadInCreated set it asks for the
// unload from within the event.
void RecordCreated() {
    g_visibleDuringCreated = IsWindowVisible(WindowHandle(kMainId)) != FALSE;
    if (g_unloadInCreated) UnloadWindow(kMainId);
}
bool MayClose() { return g_allowClose; }
void RecordEvent(std::int32_t value) { g_lastEvent = value; }
// Its answer comes back from RaiseUnitEvent as EventReply::True or False, while the handler above,
// which returns nothing, gives EventReply::Nothing.
bool AnswerEvent(std::int32_t value) {
    g_lastEvent = value;
    return g_queryAnswer;
}

constexpr UnitEventBinding kPlainEvents[] = {{.event = 1, .handler = RecordEvent}};
constexpr UnitEventBinding kQueryEvents[] = {{.event = 1, .query = AnswerEvent}};

// The label starts hidden so that a test can show it. The two zip components have no place or
// size, only events: both use number 1, one with a plain handler and one with a query.
constexpr UnitDef kMainUnits[] = {
    {.name = L"button", .id = kButton.unit, .kind = UnitKind::PushButton, .left = 10, .top = 10, .width = 80,
     .height = 24, .caption = L"按钮", .tabStop = true, .clicked = CountClick},
    {.name = L"edit", .id = kEdit.unit, .kind = UnitKind::EditBox, .left = 10, .top = 40, .width = 200,
     .height = 24, .tabStop = true},
    {.name = L"label", .id = kLabel.unit, .kind = UnitKind::Label, .left = 10, .top = 70, .width = 200,
     .height = 24, .caption = L"标签", .visible = false},
    {.name = L"bar", .id = kBar.unit, .kind = UnitKind::ProgressBar, .left = 10, .top = 100, .width = 200,
     .height = 16},
    {.name = L"zip", .id = kZip.unit, .kind = UnitKind::ZipComponent, .events = kPlainEvents},
    {.name = L"queryZip", .id = kQueryZip.unit, .kind = UnitKind::ZipComponent, .events = kQueryEvents},
};

// Leaves escapeCloses and mayClose unset, in contrast to the dialog below; the Escape check at the
// end of the close-query test rests on that.
const WindowDef kMainWindow{.name = L"main", .id = kMainId, .selfUnit = kMain.unit, .title = L"主窗口",
                            .outerWidth = 400, .outerHeight = 300, .minimizeBox = true, .visible = true,
                            .created = RecordCreated, .units = kMainUnits};

constexpr UnitDef kDialogUnits[] = {
    {.name = L"edit", .id = kDialogEdit.unit, .kind = UnitKind::EditBox, .left = 10, .top = 10, .width = 200,
     .height = 24, .tabStop = true},
};
const WindowDef kDialogWindow{.name = L"dialog", .id = kDialogId, .selfUnit = kDialog.unit, .title = L"对话框",
                              .outerWidth = 300, .outerHeight = 200, .visible = true, .escapeCloses = true,
                              .mayClose = MayClose, .units = kDialogUnits};

class Framework : public testing::Test {
protected:
    // The globals are set before the load because RecordCreated already reads g_unloadInCreated
    // and writes g_visibleDuringCreated during it.
    void SetUp() override {
        g_clicks = 0;
        g_visibleDuringCreated = true;
        g_unloadInCreated = false;
        g_allowClose = true;
        g_lastEvent = -1;
        g_queryAnswer = true;
        ASSERT_TRUE(LoadWindow(kMainWindow, 0, false));
    }
    void TearDown() override {
        // DestroyWindow acts at once and sends no WM_CLOSE, so MayClose cannot keep the dialog
        // alive here, even after a test that failed halfway.
        for (WindowId id : {kDialogId, kMainId}) {
            if (IsWindowLoaded(id)) DestroyWindow(WindowHandle(id));
        }
        // Messages still queued, WM_QUIT among them, would otherwise reach the next test.
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
};

TEST_F(Framework, WindowIsHiddenDuringItsCreatedEventThenShownCentredAtItsOuterSize) {
    EXPECT_FALSE(g_visibleDuringCreated);
    const HWND hwnd = WindowHandle(kMainId);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    RECT outer;
    GetWindowRect(hwnd, &outer);
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // Centred on the whole screen, not on the area beside the taskbar: at 1024 by 768 the corner
    // is (312, 234).
    EXPECT_EQ(outer.left, (screenWidth - 400) / 2);
    EXPECT_EQ(outer.top, (screenHeight - 300) / 2);
    EXPECT_EQ(outer.right - outer.left, 400);
    EXPECT_EQ(outer.bottom - outer.top, 300);
    EXPECT_EQ(GetWindow(hwnd, GW_OWNER), nullptr) << "a window that is not modal has no owner";
}

TEST_F(Framework, UnitPropertiesByIndex) {
    // std::get throws when the variant holds another type, so these checks also pin down that
    // numbers come back as std::int32_t.
    EXPECT_EQ(std::get<std::int32_t>(GetUnitProperty(kButton, prop::kLeft)), 10);
    EXPECT_EQ(std::get<std::int32_t>(GetUnitProperty(kEdit, prop::kTop)), 40);
    EXPECT_EQ(std::get<std::int32_t>(GetUnitProperty(kBar, prop::kWidth)), 200);
    EXPECT_EQ(std::get<std::int32_t>(GetUnitProperty(kBar, prop::kHeight)), 16);

    EXPECT_EQ(std::get<std::int32_t>(GetUnitProperty(kLabel, prop::kVisible)), 0);
    SetUnitProperty(kLabel, prop::kVisible, true);
    EXPECT_TRUE(IsWindowVisible(UnitWindowHandle(kLabel)));
    SetUnitProperty(kLabel, prop::kCaption, L"汉化安装完成");
    EXPECT_EQ(GetUnitText(kLabel, prop::kCaption), L"汉化安装完成");

    SetUnitProperty(kButton, prop::kDisabled, true);
    EXPECT_FALSE(IsWindowEnabled(UnitWindowHandle(kButton)));
    EXPECT_EQ(std::get<std::int32_t>(GetUnitProperty(kButton, prop::kDisabled)), 1);
    SetUnitProperty(kButton, prop::kDisabled, false);
    EXPECT_TRUE(IsWindowEnabled(UnitWindowHandle(kButton)));

    // Set through Windows and not through the framework, so the property has to come from the
    // control itself.
    SetWindowTextW(UnitWindowHandle(kEdit), L"D:\\Games\\Tovela\\");
    Text content = GetUnitText(kEdit, prop::kContent);
    EXPECT_EQ(content, L"D:\\Games\\Tovela\\") << "the content is read as typed, never normalised";
    content += L"changed";
    EXPECT_EQ(GetUnitText(kEdit, prop::kContent), L"D:\\Games\\Tovela\\") << "the caller owns its copy";

    SetUnitProperty(kMain, prop::kTag, 42);
    EXPECT_EQ(std::get<std::int32_t>(GetUnitProperty(kMain, prop::kTag)), 42);
}

TEST_F(Framework, ProgressPositionIsClampedIntoTheBarsRange) {
    // 40000 is beyond a signed 16-bit number, where it would become -25536 and clamp to 0 instead
    // of 100. The 20..40 rows show that the lower bound of the range counts, not just zero.
    struct Case {
        int minimum, maximum, written, shown;
    } cases[] = {
        {0, 100, 0, 0},    {0, 100, 50, 50},   {0, 100, 100, 100}, {0, 100, 150, 100},
        {0, 100, -5, 0},   {0, 100, 40000, 100}, {20, 40, 10, 20}, {20, 40, 30, 30}, {20, 40, 50, 40},
    };
    for (const Case& c : cases) {
        // The range goes in before the position, which is clamped against it. Minimum before
        // maximum also keeps the range in order on the way from 0..100 to 20..40: it passes
        // through 20..100.
        SetUnitProperty(kBar, prop::kMinimum, c.minimum);
        SetUnitProperty(kBar, prop::kMaximum, c.maximum);
        SetUnitProperty(kBar, prop::kPosition, c.written);
        EXPECT_EQ(std::get<std::int32_t>(GetUnitProperty(kBar, prop::kPosition)), c.shown)
            << "range " << c.minimum << ".." << c.maximum << ", written " << c.written;
    }
}

TEST_F(Framework, EventRepliesOfTheZipComponent) {
    EXPECT_TRUE(UnitWindowExists(kZip));
    EXPECT_EQ(RaiseUnitEvent(kZip, 1, 28), EventReply::Nothing);
    EXPECT_EQ(g_lastEvent, 28);
    EXPECT_EQ(RaiseUnitEvent(kZip, 0, 5), EventReply::Nothing) << "no handler is bound to event 0";
    EXPECT_EQ(g_lastEvent, 28);
    g_queryAnswer = true;
    EXPECT_EQ(RaiseUnitEvent(kQueryZip, 1, 7), EventReply::True);
    g_queryAnswer = false;
    EXPECT_EQ(RaiseUnitEvent(kQueryZip, 1, 8), EventReply::False);

    UnloadWindow(kMainId);
    // UnloadWindow only asks for the unload; the window goes once messages are dispatched.
    ASSERT_TRUE(PumpUntil([] { return !IsWindowLoaded(kMainId); }));
    EXPECT_FALSE(UnitWindowExists(kZip));
    EXPECT_EQ(RaiseUnitEvent(kZip, 1, 99), EventReply::Nothing);
    EXPECT_EQ(g_lastEvent, 8) << "a component whose window is gone raises nothing";
}

TEST_F(Framework, ModalDialogDisablesTheOtherWindowsUntilItCloses) {
    // Captureless lambdas turn into plain function pointers, so each way of closing fits in a
    // table row. They run as steps inside the modal loop, when the dialog exists.
    struct Case {
        const char* name;
        void (*close)();
    } cases[] = {
        {"unloaded", [] { UnloadWindow(kDialogId); }},
        {"close box", [] { PostMessageW(WindowHandle(kDialogId), WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"escape in the edit box",
         [] {
             const HWND edit = UnitWindowHandle(kDialogEdit);
             SetFocus(edit);
             // Posted to the edit box because that is where the key goes while it has the focus;
             // the dialog must still notice it. The last argument means repeat count 1 and scan
             // code 1, the Escape key.
             PostMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
         }},
    };
    for (const Case& c : cases) {
        // Both start at the failing value, so a first step that never ran cannot pass.
        bool mainEnabledInside = true, ownedByFramework = false;
        // The first step looks while the dialog is up and the second closes it; without the
        // second, LoadWindow below would not return.
        QueueSteps({[&] {
                        mainEnabledInside = IsWindowEnabled(WindowHandle(kMainId)) != FALSE;
                        ownedByFramework = GetWindow(WindowHandle(kDialogId), GW_OWNER) == FrameworkOwnerWindow();
                    },
                    [&] { c.close(); }});
        EXPECT_TRUE(LoadWindow(kDialogWindow, 0, true)) << c.name;
        ClearSteps();  // the steps hold this case's locals
        EXPECT_FALSE(mainEnabledInside) << c.name;
        EXPECT_TRUE(ownedByFramework) << c.name;
        EXPECT_FALSE(IsWindowLoaded(kDialogId)) << c.name;
        EXPECT_TRUE(IsWindowEnabled(WindowHandle(kMainId))) << c.name;
    }
}

TEST_F(Framework, AWindowDisabledByTheDialogDoesNotCloseUnderIt) {
    bool mainStillLoaded = false;
    QueueSteps({[] { PostMessageW(WindowHandle(kMainId), WM_CLOSE, 0, 0); },
                [&] {
                    mainStillLoaded = IsWindowLoaded(kMainId);
                    UnloadWindow(kDialogId);
                }});
    EXPECT_TRUE(LoadWindow(kDialogWindow, 0, true));
    ClearSteps();  // the steps hold this test's locals
    EXPECT_TRUE(mainStillLoaded);
    PostMessageW(WindowHandle(kMainId), WM_CLOSE, 0, 0);
    EXPECT_TRUE(PumpUntil([] { return !IsWindowLoaded(kMainId); })) << "and closes once enabled again";
    MSG msg;
    // The main window was the last one, so its end may have left WM_QUIT behind; finding none is
    // no error.
    PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

TEST_F(Framework, ModalDialogRestoresAWindowThatWasAlreadyDisabled) {
    EnableWindow(WindowHandle(kMainId), FALSE);
    QueueSteps({[] { UnloadWindow(kDialogId); }});
    EXPECT_TRUE(LoadWindow(kDialogWindow, 0, true));
    // The dialog has to put back the earlier state: enabling every window on the way out would
    // pass the tests above and fail here.
    EXPECT_FALSE(IsWindowEnabled(WindowHandle(kMainId)));
}

TEST_F(Framework, CloseQueryKeepsTheDialogOpenAndEscapeDoesNothingWhereNotWanted) {
    bool stillOpen = false;
    g_allowClose = false;
    QueueSteps({[] { PostMessageW(WindowHandle(kDialogId), WM_CLOSE, 0, 0); },
                [&] {
                    stillOpen = IsWindowLoaded(kDialogId);
                    // The dialog has to go in the end or LoadWindow would not return, so the query
                    // is answered with yes again before the unload.
                    g_allowClose = true;
                    UnloadWindow(kDialogId);
                }});
    EXPECT_TRUE(LoadWindow(kDialogWindow, 0, true));
    ClearSteps();  // the steps hold this test's locals
    EXPECT_TRUE(stillOpen);

    // The main window does not close on Escape.
    PostMessageW(UnitWindowHandle(kEdit), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    DelayWithEvents(1);  // dispatches whatever was posted before it, however long that takes
    EXPECT_TRUE(IsWindowLoaded(kMainId));
}

TEST_F(Framework, DelayWithEventsRunsHandlersWhileItWaits) {
    // Posted, not sent: a sent click would run CountClick at once, whether or not the delay
    // dispatches messages.
    PostMessageW(UnitWindowHandle(kButton), BM_CLICK, 0, 0);
    const DWORD start = GetTickCount();
    DelayWithEvents(300);
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x13C is
    // 332.
    EXPECT_GE(GetTickCount() - start, 300u);
    EXPECT_EQ(g_clicks, 1);

    // No wait at all returns at once: it does not even dispatch what is waiting.
    PostMessageW(UnitWindowHandle(kButton), BM_CLICK, 0, 0);
    DelayWithEvents(0);
    DelayWithEvents(-5);
    EXPECT_EQ(g_clicks, 1);
    PumpPending();
    EXPECT_EQ(g_clicks, 2);
}

TEST(FrameworkStart, UnloadedInItsCreatedEventTheWindowIsNeverShown) {
    // No fixture here, so this is the only window loaded. Its created event must see the flag,
    // which is therefore set before the load and cleared right after.
    g_unloadInCreated = true;
    LoadStartWindow(kMainWindow);
    g_unloadInCreated = false;
    ASSERT_TRUE(IsWindowLoaded(kMainId)) << "it goes when the unload message is dispatched";
    EXPECT_FALSE(IsWindowVisible(WindowHandle(kMainId)));
    bool everVisible = false;
    PumpUntil([&] {
        everVisible |= IsWindowLoaded(kMainId) && IsWindowVisible(WindowHandle(kMainId));
        return !IsWindowLoaded(kMainId);
    });
    EXPECT_FALSE(IsWindowLoaded(kMainId));
    EXPECT_FALSE(everVisible);
    MSG msg;
    PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);  // the last window posted it
}

TEST(FrameworkStart, MessageLoopReturnsAtOnceWithNoWindowAlive) {
    // Returned without pumping: what was waiting is still there (a loop that ran would
    // have taken it, and with no window to end it would never return).
    constexpr UINT kMarker = WM_APP + 7;
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), kMarker, 0, 0));
    RunMessageLoop();
    MSG msg;
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, kMarker, kMarker, PM_REMOVE));
}

TEST(FrameworkStart, MessageBoxResultsFollowTheButtonPressed) {
    struct Case {
        int button;
        unsigned flags;
        MessageBoxResult result;
    } cases[] = {
        {IDOK, kBoxInformationOk, MessageBoxResult::Ok},
        {IDYES, kBoxInformationYesNo, MessageBoxResult::Yes},
        {IDNO, kBoxInformationYesNo, MessageBoxResult::No},
    };
    for (const Case& c : cases) {
        // Must exist before the box opens, since ShowMessageBox waits for a button. A new one for
        // each case keeps seen() at one entry.
        DialogAnswerer answerer;
        answerer.ThenPress(c.button);
        EXPECT_EQ(ShowMessageBox(L"正文", c.flags, L"标题"), c.result);
        ASSERT_EQ(answerer.seen().size(), 1u);
        EXPECT_EQ(answerer.seen()[0].title, L"标题");
        EXPECT_EQ(answerer.seen()[0].text, L"正文");
        EXPECT_TRUE(answerer.seen()[0].hasIcon);
    }
}

// Called while the box is open, in the child process of the death test. Expectations made there
// would not reach the parent, so the verdict goes to stderr, where EXPECT_EXIT matches it.
void ReportFatalBox(HWND box) {
    wchar_t title[64] = L"";
    GetWindowTextW(box, title, 64);
    bool textOk = false;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t text[256] = L"";
        GetWindowTextW(child, text, 256);
        if (std::wstring_view(text).starts_with(L"运行时出错!")) textOk = true;
    }
    std::fprintf(stderr, "%s\n", std::wcscmp(title, L"错误") == 0 && textOk ? "FATAL-BOX-SEEN" : "WRONG-BOX");
    std::fflush(stderr);
}

TEST(FrameworkDeathTest, TouchingAUnitOfAWindowNotLoadedEndsTheProgramWithMinusOne) {
    // The statement runs in a child process, so ending the program does not end the test run. Both
    // the exit code and the stderr text must fit: a silent exit fails too.
    EXPECT_EXIT(
        {
            DialogAnswerer answerer;
            answerer.Then({Answer::Button, IDOK, L"", ReportFatalBox});
            GetUnitProperty({0x7999, 0x1}, prop::kVisible);
        },
        testing::ExitedWithCode(-1), "FATAL-BOX-SEEN");
}

TEST(Pictures, ProgressiveJpegIsDecodedAtItsFullSize) {
    const auto bytes = ResourceBytes(IDR_START_BACKGROUND);
    ASSERT_GT(bytes.size(), 4u);
    bool progressive = false;
    // FF C2 is the marker that opens a progressive JPEG frame. Writing i + 1 < size() avoids the
    // wrap that size() - 1 would have on an empty range.
    for (size_t i = 0; i + 1 < bytes.size(); ++i) progressive |= bytes[i] == 0xFF && bytes[i + 1] == 0xC2;
    ASSERT_TRUE(progressive) << "the stand-in asset is a progressive JPEG";
    const auto picture = DecodeJpeg(bytes);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), 1180);
    EXPECT_EQ(picture->height(), 720);
    const auto banner = LoadJpegResource(IDR_DIALOG_BANNER);
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->width(), 1017);
    EXPECT_EQ(banner->height(), 509);
    const unsigned char notJpeg[] = {'P', 'K', 3, 4, 0, 0};
    EXPECT_FALSE(DecodeJpeg(notJpeg));
}

// Draws `picture` into a 32-bit bitmap of `width` x `height` and reads every pixel back.
std::vector<COLORREF> DrawnAt(const Picture& picture, int width, int height) {
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    // A negative height makes the bitmap top-down, so row 0 is the top row.
    info.bmiHeader = {sizeof info.bmiHeader, width, -height, 1, 32, BI_RGB};
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = SelectObject(memory, bitmap);
    const RECT target{0, 0, width, height};
    picture.Draw(memory, target);
    GdiFlush();
    std::vector<COLORREF> seen;
    // Row by row: pixel (x, y) ends up at index y * width + x, which ShowsItsPicture relies on.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) seen.push_back(GetPixel(memory, x, y));
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return seen;
}

TEST(Pictures, AStretchedPixelAveragesThePixelsItCovers) {
    const HDC screen = GetDC(nullptr);
    const int depth = GetDeviceCaps(screen, BITSPIXEL);
    ReleaseDC(nullptr, screen);
    ASSERT_GT(depth, 16) << "the smoothed stretch needs a deep display";
    struct Case {
        const char* name;
        int width, height;
        std::vector<std::uint32_t> pixels;  // 0x00RRGGBB
        int toWidth, toHeight;
        std::vector<COLORREF> expected;
    };
    // Each target pixel is the mean of what it covers. Three into two: the first covers all of red
    // and half of green, so red is 255 * 2/3 = 170 and green 255 * 1/3 = 85. Halved: 127.5 rounds
    // up to 128.
    const Case cases[] = {
        {"same size", 2, 1, {0xFF0000, 0x0000FF}, 2, 1, {RGB(255, 0, 0), RGB(0, 0, 255)}},
        {"halved", 2, 1, {0x000000, 0xFFFFFF}, 1, 1, {RGB(128, 128, 128)}},
        {"three into two", 3, 1, {0xFF0000, 0x00FF00, 0x0000FF}, 2, 1, {RGB(170, 85, 0), RGB(0, 85, 170)}},
        {"rows too", 1, 2, {0x00FF00, 0x000000}, 1, 1, {RGB(0, 128, 0)}},
        {"enlarged", 1, 1, {0x123456}, 3, 2, std::vector<COLORREF>(6, RGB(0x12, 0x34, 0x56))},
    };
    for (const Case& c : cases) {
        const Picture picture(c.width, c.height, c.pixels);
        EXPECT_EQ(DrawnAt(picture, c.toWidth, c.toHeight), c.expected) << c.name;
        EXPECT_EQ(DrawnAt(picture, c.toWidth, c.toHeight), c.expected) << c.name << ", drawn again from the kept copy";
    }
}

TEST(Pictures, AnEnlargedPictureBlendsNeighboursInsteadOfSteppingIntoBlocks) {
    // At 300 % each target pixel's centre falls a third of the way between two source pixels.
    const Picture picture(2, 1, {0x000000, 0xFFFFFF});
    // The centre of target pixel i lies at (i + 0.5) / 3 - 0.5 in source pixels: -0.33, 0, 0.33,
    // 0.67, 1, 1.33. Positions outside 0..1 take the edge pixel, and 0.33 gives 255 / 3 = 85.
    const std::vector<COLORREF> expected = {RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(85, 85, 85),
                                            RGB(170, 170, 170), RGB(255, 255, 255), RGB(255, 255, 255)};
    EXPECT_EQ(DrawnAt(picture, 6, 1), expected);
}

constexpr WindowId kStartPictureId = 0x7003, kBannerPictureId = 0x7004;
const WindowDef kStartPictureWindow{.name = L"start picture", .id = kStartPictureId, .selfUnit = 0x300,
                                    .title = L"开始", .outerWidth = 420, .outerHeight = 300, .visible = true,
                                    .backgroundPicture = IDR_START_BACKGROUND};
const WindowDef kBannerPictureWindow{.name = L"banner picture", .id = kBannerPictureId, .selfUnit = 0x400,
                                     .title = L"横幅", .outerWidth = 360, .outerHeight = 240, .visible = true,
                                     .backgroundPicture = IDR_DIALOG_BANNER};

// Whether the screen shows the window's client area as its picture stretched over it.
testing::AssertionResult ShowsItsPicture(const WindowDef& def) {
    const HWND hwnd = WindowHandle(def.id);
    UpdateWindow(hwnd);
    GdiFlush();
    RECT client;
    GetClientRect(hwnd, &client);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    const auto picture = LoadJpegResource(def.backgroundPicture);
    const std::vector<COLORREF> expected = DrawnAt(*picture, client.right, client.bottom);
    CapturePainted(hwnd);
    const Capture screen = CaptureScreen();
    // Samples near two opposite corners and inside, since a picture that does not fill the client
    // area shows near the far corner.
    const POINT points[] = {{5, 5}, {client.right / 2, client.bottom / 3}, {client.right - 7, client.bottom - 3}};
    for (const POINT at : points) {
        // The cast comes first so that the row offset is computed in size_t: with a client width
        // of 400, (5, 5) is element 2005.
        const COLORREF want = expected[static_cast<size_t>(at.y) * client.right + at.x];
        const COLORREF seen = screen.at(origin.x + at.x, origin.y + at.y);
        if (seen != want) {
            return testing::AssertionFailure() << "at (" << at.x << "," << at.y << ") the screen shows " << std::hex
                                               << std::showbase << seen << " where the picture has " << want;
        }
    }
    return testing::AssertionSuccess();
}

// Also removes the WM_QUIT that the last window posts, which would otherwise be waiting for the
// next step's window.
void Unload(const WindowDef& def) {
    DestroyWindow(WindowHandle(def.id));
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

TEST(Pictures, APreparedWindowShowsItsOwnPictureOnEveryLoad) {
    struct Step {
        const char* what;
        const WindowDef* prepare;  // or none
        int timesPrepared;
        const WindowDef* load;
    };
    // The order matters, as each step starts from what the ones before left behind. The third step
    // prepares the start picture but loads the banner window, and only the fourth loads the window
    // it was prepared for.
    const Step steps[] = {
        {"prepared, then loaded", &kStartPictureWindow, 1, &kStartPictureWindow},
        {"loaded again, not prepared", nullptr, 0, &kStartPictureWindow},
        {"another window loaded while one is prepared", &kStartPictureWindow, 1, &kBannerPictureWindow},
        {"the prepared one loaded after it", nullptr, 0, &kStartPictureWindow},
        {"prepared twice, then loaded", &kBannerPictureWindow, 2, &kBannerPictureWindow},
    };
    for (const Step& step : steps) {
        for (int i = 0; i < step.timesPrepared; ++i) PrepareWindow(*step.prepare);
        ASSERT_TRUE(LoadWindow(*step.load, 0, false)) << step.what;
        EXPECT_TRUE(ShowsItsPicture(*step.load)) << step.what;
        Unload(*step.load);
    }
}

}  // namespace
