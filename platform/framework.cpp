// The framework's state: the loaded windows, the hidden owner of modal dialogs, the
// exit routine, and the window procedure shared by every program window.
#include <windows.h>

#include <algorithm>

#include "platform/file_services.h"
#include "platform/framework_internal.h"
#include "platform/gui_fonts.h"
#include "platform/scope_exit.h"
#include "platform/system_libraries.h"

namespace framework_detail {
namespace {

// Owns the loaded windows, oldest first, since Adopt appends. Each record is allocated on its own
// because window procedures keep its raw address in GWLP_USERDATA, which must stay valid while the
// vector grows or shrinks.
std::vector<std::unique_ptr<LiveWindow>> g_windows;
UniqueWindow g_owner;
ExitRoutine g_exitRoutine = nullptr;
bool g_exitRoutineRan = false;

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void RegisterWindowClasses() {
    WNDCLASSEXW windowClass{sizeof windowClass};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = Instance();
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // Win32 takes a system colour in place of a brush when it is given as the colour's index plus
    // one.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassExW(&windowClass);

    WNDCLASSEXW ownerClass{sizeof ownerClass};
    ownerClass.lpfnWndProc = OwnerProc;
    ownerClass.hInstance = Instance();
    ownerClass.lpszClassName = kOwnerClass;
    RegisterClassExW(&ownerClass);
    RegisterControlClasses();
}

void PaintBackground(LiveWindow& window) {
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(window.hwnd, &paint);
    const ScopeExit endPaint([&] { EndPaint(window.hwnd, &paint); });
    RECT client;
    GetClientRect(window.hwnd, &client);
    if (const Picture* background = Background(window)) {
        background->Draw(dc, client);
    } else {
        FillRect(dc, &paint.rcPaint, GetSysColorBrush(COLOR_BTNFACE));
    }
}

void OnCommand(LiveWindow& window, WPARAM wParam, LPARAM lParam) {
    // A null lParam means a menu or accelerator command, which has no control to look up.
    if (HIWORD(wParam) != BN_CLICKED || !lParam) return;
    const HWND source = reinterpret_cast<HWND>(lParam);
    for (const LiveUnit& unit : window.units) {
        if (unit.hwnd == source && unit.def->clicked) {
            // The handler is copied out and the loop left right after the call: a handler that
            // pumps messages can destroy this window, and with it the units being walked.
            const ClickedHandler handler = unit.def->clicked;
            InvokeGuarded(handler);
            return;
        }
    }
}

// The run folder as the current one and the window classes.
void StartWindowSystem() {
    const Text runDirectory = RunDirectory();
    // Relative paths, such as those given to FullPath, now resolve against the program's own
    // folder and not the one it was started from.
    SetCurrentDirectoryW(runDirectory.c_str());
    RegisterWindowClasses();
}

// Not in MinGW's headers for Windows 7.
constexpr UINT kDpiChangedMessage = 0x02E0;       // WM_DPICHANGED
constexpr UINT kGetDpiScaledSizeMessage = 0x02E4;  // WM_GETDPISCALEDSIZE

BOOL CALLBACK FindEnabledTopLevel(HWND hwnd, LPARAM found) noexcept {
    // TRUE goes on to the next window, FALSE ends the enumeration, so the first window that is
    // visible and enabled is the one reported.
    if (!IsWindowVisible(hwnd) || !IsWindowEnabled(hwnd)) return TRUE;
    *reinterpret_cast<HWND*>(found) = hwnd;
    return FALSE;
}

// While a window of ours is modal, the one that has the player's attention: the newest
// such window, or the message box or folder browser that it has open in turn.
HWND ModalInCharge() {
    const LiveWindow* modal = nullptr;
    for (const auto& window : g_windows) {
        // No break: the last match wins, and that is the newest window. Having disabled others is
        // what marks a window as modal.
        if (window->hwnd && !window->closing && !window->disabledWindows.empty()) modal = window.get();
    }
    if (!modal || !IsWindowVisible(modal->hwnd)) return nullptr;
    // A modal window that is itself disabled has something open in front of it that is not in
    // g_windows, so the thread's windows are searched for it.
    if (IsWindowEnabled(modal->hwnd)) return modal->hwnd;
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindEnabledTopLevel, reinterpret_cast<LPARAM>(&found));
    return found;
}

void RunExitRoutine() {
    if (g_exitRoutineRan) return;
    // Set before the call, so that a routine which leads back here is not run a second time.
    g_exitRoutineRan = true;
    if (g_exitRoutine) InvokeGuarded(g_exitRoutine);
}

}  // namespace

HINSTANCE Instance() noexcept { return GetModuleHandleW(nullptr); }

// Returns the earliest loaded window with this id, or null. The pointer is good only until the
// window reaches WM_NCDESTROY, so look it up again after anything that may dispatch messages.
LiveWindow* FindLive(WindowId id) noexcept {
    for (auto& window : g_windows) {
        if (window->def->id == id && window->hwnd) return window.get();
    }
    return nullptr;
}

const Picture* Background(const LiveWindow& window) noexcept {
    return window.background.valid() ? window.background.get().get() : nullptr;
}

LiveWindow* FromHwnd(HWND hwnd) noexcept {
    // Without this test a null handle would match a record whose window has not been created yet.
    if (!hwnd) return nullptr;
    for (auto& window : g_windows) {
        if (window->hwnd == hwnd) return window.get();
    }
    return nullptr;
}

// The result points into window.units and is lost when that vector is resized or the window is
// forgotten.
LiveUnit* FindUnit(LiveWindow& window, UnitId id) noexcept {
    for (LiveUnit& unit : window.units) {
        if (unit.def->id == id) return &unit;
    }
    return nullptr;
}

std::vector<LiveWindow*> LiveWindows() {
    std::vector<LiveWindow*> result;
    for (auto& window : g_windows) {
        if (window->hwnd) result.push_back(window.get());
    }
    return result;
}

LiveWindow& Adopt(std::unique_ptr<LiveWindow> window) {
    g_windows.push_back(std::move(window));
    return *g_windows.back();
}

void Forget(HWND hwnd) {
    // Erasing the record frees its units, icons and picture; no reference to it may be used
    // afterwards. When the last window goes, WM_QUIT is posted, which is how the message loop
    // comes to its end.
    std::erase_if(g_windows, [hwnd](const auto& window) { return window->hwnd == hwnd; });
    if (g_windows.empty()) PostQuitMessage(0);
}

void CloseNow(LiveWindow& window) {
    window.closing = true;
    // The other windows must be enabled again before this one is destroyed, because a disabled
    // window cannot take over the activation below.
    window.disabledWindows.Restore();
    // Hand activation back before the dialog goes, so it does not fall to another program.
    if (window.activateOnClose && IsWindow(window.activateOnClose) && IsWindowEnabled(window.activateOnClose) &&
        GetActiveWindow() == window.hwnd) {
        SetActiveWindow(window.activateOnClose);
    }
    // WM_NCDESTROY arrives during this call and frees the record, so `window` is dangling once it
    // returns.
    DestroyWindow(window.hwnd);
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The record travels through CreateWindowExW's last argument and is tied to the handle here.
    // Messages that come before this one find no record and get default handling.
    if (message == WM_NCCREATE) {
        auto* window = static_cast<LiveWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        window->hwnd = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
    }
    auto* window = reinterpret_cast<LiveWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!window) return DefWindowProcW(hwnd, message, wParam, lParam);

    switch (message) {
        case WM_ERASEBKGND:
            // Claims the erasing as done: WM_PAINT covers the whole client area with the picture,
            // and filling it with grey first would flicker.
            if (Background(*window)) return 1;
            break;
        case WM_PAINT:
            PaintBackground(*window);
            return 0;
        case WM_COMMAND:
            OnCommand(*window, wParam, lParam);
            return 0;
        case WM_ACTIVATE:
            // A window disabled under a modal one that is brought to the front (through its
            // taskbar button) hands the front to the modal window, so that it is not lost
            // behind: the modal window has no taskbar button of its own.
            if (LOWORD(wParam) != WA_INACTIVE && !IsWindowEnabled(hwnd)) {
                // Posted, not done on the spot, so that the activation in progress finishes before
                // the foreground changes again.
                PostMessageW(hwnd, kRaiseModalMessage, 0, 0);
                return 0;
            }
            // Keep the keyboard focus where it was when the window is activated again.
            if (LOWORD(wParam) == WA_INACTIVE) {
                const HWND focus = GetFocus();
                if (focus && IsChild(hwnd, focus)) window->lastFocus = focus;
            } else if (window->lastFocus && IsWindow(window->lastFocus)) {
                SetFocus(window->lastFocus);
                // Default handling would give the focus to the window itself and undo the SetFocus
                // above.
                return 0;
            }
            break;
        case WM_CLOSE: {
            // A window that a modal dialog has disabled stays until the dialog is gone.
            if (!IsWindowEnabled(hwnd)) return 0;
            bool allowed = true;
            // Without a query the window may always close. An unload through kUnloadMessage does
            // not come by here and asks nothing.
            if (const CloseQuery query = window->def->mayClose) InvokeGuarded([&] { allowed = query(); });
            if (allowed) CloseNow(*window);
            return 0;
        }
        case kUnloadMessage:
            CloseNow(*window);
            return 0;
        case kRaiseModalMessage:
            // Checked again because the modal window may have closed between the posting and the
            // arrival of this message.
            if (!IsWindowEnabled(hwnd)) {
                if (const HWND inCharge = ModalInCharge()) SetForegroundWindow(inCharge);
            }
            return 0;
        case kDpiChangedMessage: {
            // Moved to a monitor of another scale: laid out again for it, where Windows suggests.
            const RECT suggested = *reinterpret_cast<const RECT*>(lParam);
            InvokeGuarded([&] {
                LayOutAtDpi(*window, LOWORD(wParam), MonitorFromRect(&suggested, MONITOR_DEFAULTTONEAREST),
                            POINT{suggested.left, suggested.top});
            });
            return 0;
        }
        case kGetDpiScaledSizeMessage: {
            auto* size = reinterpret_cast<SIZE*>(lParam);
            InvokeGuarded([&] { *size = ScaledOuterSize(*window->def, static_cast<int>(wParam)); });
            // TRUE tells Windows to use the size filled in here in place of its own linear
            // scaling.
            return TRUE;
        }
        case WM_NCDESTROY:
            // Cleared before the record is freed, so that a later message to this handle finds
            // null and not a dangling pointer.
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            Forget(hwnd);
            return DefWindowProcW(hwnd, message, wParam, lParam);
        default:
            break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Runs before a message is dispatched and looks at the top-level window above its target. Escape
// is used up even where it does not close; where it does, WM_CLOSE is sent so that mayClose is
// still asked.
bool PreTranslate(MSG& msg) noexcept {
    const HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    LiveWindow* window = FromHwnd(root);
    if (!window) return false;
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
        // No control of ours claims Escape: it closes the window or does nothing.
        if (window->def->escapeCloses) SendMessageW(root, WM_CLOSE, 0, 0);
        return true;
    }
    return IsDialogMessageW(root, &msg) != FALSE;
}

void PumpMessages(PumpNesting nesting, PumpStop stop) noexcept {
    const DWORD start = GetTickCount();
    for (;;) {
        // Tested before each message, since handling the previous one may have destroyed the
        // window.
        if (stop.whileAlive && !IsWindow(stop.whileAlive)) return;
        MSG msg;
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                if (nesting == PumpNesting::Nested) PostQuitMessage(static_cast<int>(msg.wParam));
                return;
            }
            if (!PreTranslate(msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            continue;
        }
        DWORD wait = INFINITE;
        if (stop.forMilliseconds != INFINITE) {
            // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
            // gives 32 ms.
            const DWORD elapsed = GetTickCount() - start;
            if (elapsed >= stop.forMilliseconds) return;
            wait = stop.forMilliseconds - elapsed;
        }
        if (stop.untilSignalled) {
            // MWMO_INPUTAVAILABLE also wakes for input that was seen earlier but is still queued,
            // which would otherwise be slept through. WAIT_OBJECT_0 is the object; a message or a
            // timeout goes round the loop again.
            const DWORD woken = MsgWaitForMultipleObjectsEx(1, &stop.untilSignalled, wait, QS_ALLINPUT,
                                                            MWMO_INPUTAVAILABLE);
            if (woken == WAIT_OBJECT_0 || woken == WAIT_FAILED) return;
        } else {
            MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        }
    }
}

HWND OwnerWindow() noexcept {
    // Made with the first dialog: a window made at start-up would delay the start window.
    if (!g_owner) {
        g_owner.reset(CreateWindowExW(WS_EX_TOOLWINDOW, kOwnerClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                      Instance(), nullptr));
    }
    return g_owner.get();
}

}  // namespace framework_detail

using namespace framework_detail;

void StartFramework() {
    RestrictDllLoadingToSystem32();
    // Has to come before the first window is made, as the process's DPI awareness can no longer be
    // changed after that.
    BecomeDpiAware();
    StartWindowSystem();
}

void StartFramework(const WindowDef& startWindow) {
    RestrictDllLoadingToSystem32();
    BecomeDpiAware();
    PrepareWindow(startWindow);
    StartWindowSystem();
}

void RegisterExitRoutine(ExitRoutine routine) { g_exitRoutine = routine; }

void RunMessageLoop() noexcept {
    // With no window there is no last one whose closing would post WM_QUIT, and the pump could
    // wait for ever.
    if (std::none_of(g_windows.begin(), g_windows.end(), [](const auto& window) { return window->hwnd; })) return;
    PumpMessages(PumpNesting::Outermost, {});
}

namespace {
int g_exitCode = 0;
}  // namespace

void SetExitCode(int code) noexcept { g_exitCode = code; }

int FinishFramework() {
    // Comes first, while the owner window and the fonts still exist; the exit code is read last,
    // so the routine can still set it.
    RunExitRoutine();
    g_owner.reset();
    ReleaseGuiFonts();
    StopOle();
    return g_exitCode;
}

void UnloadWindow(WindowId id) {
    LiveWindow* window = FindLive(id);
    if (!window) FatalRuntimeError(L"卸载了一个未载入的窗口");
    if (window->closing) return;
    // Marks the window at once, so a second unload does nothing and ModalInCharge passes it over.
    // The destruction itself is posted, which lets the handler that asked for it return first.
    window->closing = true;
    PostMessageW(window->hwnd, kUnloadMessage, 0, 0);
}

bool UnitWindowExists(UnitRef ref) noexcept {
    LiveWindow* window = FindLive(ref.window);
    return window && IsWindow(window->hwnd) && FindUnit(*window, ref.unit) != nullptr;
}

// The first binding for the event number decides. A query answers True or False; a plain handler,
// an unbound event or an unloaded window gives Nothing.
EventReply RaiseUnitEvent(UnitRef ref, int event, std::int32_t argument) noexcept {
    LiveWindow* window = FindLive(ref.window);
    LiveUnit* unit = window ? FindUnit(*window, ref.unit) : nullptr;
    if (!unit) return EventReply::Nothing;
    for (const UnitEventBinding& binding : unit->def->events) {
        if (binding.event != event) continue;
        EventReply reply = EventReply::Nothing;
        if (binding.query) {
            // Copied to a local because the call may destroy the window; `binding` is not touched
            // after it.
            const IntEventQuery query = binding.query;
            InvokeGuarded([&] { reply = query(argument) ? EventReply::True : EventReply::False; });
        } else if (binding.handler) {
            const IntEventHandler handler = binding.handler;
            InvokeGuarded([&] { handler(argument); });
        }
        return reply;
    }
    return EventReply::Nothing;
}

void DelayWithEvents(int milliseconds) noexcept {
    if (milliseconds <= 0) return;
    PumpMessages(PumpNesting::Nested, {.forMilliseconds = static_cast<DWORD>(milliseconds)});
}

void WaitWithEvents(HANDLE object) noexcept {
    // PumpStop reads a null handle as no condition at all, so the wait would last until WM_QUIT.
    if (!object) return;
    PumpMessages(PumpNesting::Nested, {.untilSignalled = object});
}

void KeepWindowsAnswering() noexcept {
    // Half the 100 ms within which a window should answer, so that one step of the work
    // between two calls may take as long again.
    constexpr DWORD kEveryMilliseconds = 50;
    // Set on the first call, which therefore returns without dispatching unless 50 ms pass between
    // the two tick readings.
    static DWORD last = GetTickCount();
    const DWORD now = GetTickCount();
    if (now - last < kEveryMilliseconds) return;
    last = now;  // before dispatching: a call from a nested handler returns at once
    // A limit of zero empties the queue and returns without sleeping, because any elapsed time
    // reaches it.
    PumpMessages(PumpNesting::Nested, {.forMilliseconds = 0});
}
