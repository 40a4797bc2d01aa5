#pragma once
// What the framework keeps about each loaded window; shared by its own files only.
#include <windows.h>

#include <memory>
#include <utility>
#include <vector>

#include "platform/framework.h"
#include "platform/handles.h"
#include "platform/picture.h"
#include "platform/window_state.h"

struct LiveUnit {
    const UnitDef* def = nullptr;
    HWND hwnd = nullptr;  // null for non-visual units
    std::int32_t tag = 0;
    std::int32_t cursor = 0;
    std::int32_t minimum = 0, maximum = 100;
    std::shared_ptr<const Picture> picture;
};

struct LiveWindow {
    const WindowDef* def = nullptr;
    HWND hwnd = nullptr;
    std::vector<LiveUnit> units;
    std::int32_t tag = 0;
    std::int32_t cursor = 0;
    bool closing = false;
    DisabledWindows disabledWindows;  // the other windows, while this one is modal
    HWND activateOnClose = nullptr;
    HWND lastFocus = nullptr;
    std::shared_ptr<const Picture> background;
    UniqueIcon bigIcon, smallIcon;
};

namespace framework_detail {

inline constexpr UINT kUnloadMessage = WM_APP + 0x51;
inline constexpr wchar_t kWindowClass[] = L"TovelaWindow";
inline constexpr wchar_t kOwnerClass[] = L"TovelaOwner";

HINSTANCE Instance();
LiveWindow* FindLive(WindowId id);
LiveWindow* FromHwnd(HWND hwnd);
LiveUnit* FindUnit(LiveWindow& window, UnitId id);
std::vector<LiveWindow*> LiveWindows();

// Registers the window with the framework; it is forgotten again at WM_NCDESTROY.
LiveWindow& Adopt(std::unique_ptr<LiveWindow> window);
void Forget(HWND hwnd);

// Handles Escape and dialog-style keyboard navigation; true when the message was used.
bool PreTranslate(MSG& msg);
void PumpUntilDestroyed(HWND window);

// Re-enables what the window disabled, hands activation back, then destroys it.
void CloseNow(LiveWindow& window);

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void RegisterControlClasses();
HWND CreateUnitWindow(LiveWindow& window, LiveUnit& unit, int index);

template <typename Handler>
void InvokeGuarded(Handler&& handler) noexcept {
    try {
        handler();
    } catch (const std::exception& e) {
        FatalRuntimeError(L"事件处理中出现异常：" + FromUtf8(e.what()));
    } catch (...) {
        FatalRuntimeError(L"事件处理中出现未知异常");
    }
}

}  // namespace framework_detail
