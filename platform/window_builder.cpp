// Builds a window and its units from its table, runs its created event, shows it, and
// for a modal dialog runs the nested loop until it is gone.
#include <windows.h>

#include <set>
#include <utility>

#include "platform/framework_internal.h"
#include "platform/gui_fonts.h"
#include "platform/window_check.h"

using namespace framework_detail;

namespace {

void CheckOnce(const WindowDef& def) {
    static std::set<const WindowDef*> checked;
    if (checked.contains(&def)) return;
    if (const Text problem = CheckWindowDef(def); !problem.empty()) {
        FatalRuntimeError(Text(L"窗口“") + def.name + L"”的定义有误：" + problem);
    }
    checked.insert(&def);
}

// Stacks the units as the table lists them: the first row on top.
void StackUnits(const LiveWindow& window) {
    HWND previous = HWND_TOP;
    for (const LiveUnit& unit : window.units) {
        if (!unit.hwnd) continue;
        SetWindowPos(unit.hwnd, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        previous = unit.hwnd;
    }
}

void DisableOtherWindows(LiveWindow& dialog) {
    for (LiveWindow* other : LiveWindows()) {
        if (other == &dialog || !IsWindow(other->hwnd)) continue;
        dialog.disabledWindows.Disable(other->hwnd);
    }
}

// A picture begun before its window is loaded; the window's first load takes it.
struct PreparedPicture {
    const WindowDef* def = nullptr;
    PendingPicture picture;
};
PreparedPicture g_prepared;

PendingPicture BackgroundOf(const WindowDef& def) {
    if (g_prepared.def == &def) {
        g_prepared.def = nullptr;
        return std::exchange(g_prepared.picture, {});
    }
    return LoadJpegResourceAhead(def.backgroundPicture, [&def] { return PredictedClientSize(def); });
}

HWND Build(const WindowDef& def, bool modal) {
    CheckOnce(def);
    auto owned = std::make_unique<LiveWindow>();
    owned->def = &def;
    LiveWindow& window = Adopt(std::move(owned));
    const DWORD style = WindowStyleOf(def);
    // The picture is decoded while the window and its units are made; the first paint waits for it.
    if (def.backgroundPicture) window.background = BackgroundOf(def);

    // Made at its 96-dpi place on the primary monitor, which gives it that monitor's DPI,
    // then laid out for that DPI before anything is shown.
    const int left = (GetSystemMetrics(SM_CXSCREEN) - def.outerWidth) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - def.outerHeight) / 2;
    const HWND owner = modal ? OwnerWindow() : nullptr;
    const HWND hwnd = CreateWindowExW(0, kWindowClass, def.title, style, left, top, def.outerWidth,
                                      def.outerHeight, owner, nullptr, Instance(), &window);
    if (!hwnd) FatalRuntimeError(Text(L"无法创建窗口“") + def.name + L"”");
    LayOutAtDpi(window, WindowDpi(hwnd), MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), std::nullopt);
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(GuiFontAt(window.scaleDpi)), FALSE);

    window.units.resize(def.units.size());
    for (size_t i = 0; i < def.units.size(); ++i) {
        const UnitDef& unit = def.units[i];
        window.units[i].def = &unit;
        window.units[i].layout = {unit.left, unit.top, unit.left + unit.width, unit.top + unit.height};
        window.units[i].hwnd = CreateUnitWindow(window, window.units[i], static_cast<int>(i));
    }
    StackUnits(window);
    if (modal) {
        window.activateOnClose = GetActiveWindow();
        DisableOtherWindows(window);
    }
    return hwnd;
}

void RunCreatedAndShow(const WindowDef& def, HWND hwnd) {
    if (def.created) InvokeGuarded(def.created);
    LiveWindow* window = FromHwnd(hwnd);
    // A window unloaded by its own created event is never shown.
    if (window && !window->closing && def.visible) {
        ShowWindow(hwnd, SW_SHOW);
        UpdateWindow(hwnd);
    }
}

}  // namespace

void PrepareWindow(const WindowDef& def) {
    if (def.backgroundPicture && g_prepared.def != &def) g_prepared = {&def, BackgroundOf(def)};
}

void LoadStartWindow(const WindowDef& def) {
    const HWND hwnd = Build(def, false);
    RunCreatedAndShow(def, hwnd);
}

bool LoadWindow(const WindowDef& def, WindowId /*parent*/, bool modal) {
    if (FindLive(def.id)) FatalRuntimeError(Text(L"窗口“") + def.name + L"”已经载入");
    const HWND hwnd = Build(def, modal);
    RunCreatedAndShow(def, hwnd);
    if (modal) PumpMessages(PumpNesting::Nested, {.whileAlive = hwnd});
    return true;
}
