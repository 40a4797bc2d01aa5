#pragma once
// What the framework keeps about each loaded window; shared by its own files only.
#include <windows.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/framework.h"
#include "platform/dpi.h"
#include "platform/guarded_call.h"
#include "platform/handles.h"
#include "platform/picture.h"
#include "platform/window_state.h"

struct LiveUnit {
    const UnitDef* def = nullptr;
    HWND hwnd = nullptr;  // null for non-visual units
    std::int32_t tag = 0;
    std::int32_t cursor = 0;
    std::int32_t minimum = 0, maximum = 100;
    // A progress bar's position as last written, the one it shows, and when it was painted.
    std::int32_t position = 0, shownPosition = 0;
    DWORD paintedAt = 0;
    std::shared_ptr<const Picture> picture;
    RECT layout{};  // where it goes at 96 dpi: its table's place, or where a property moved it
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
    PendingPicture background;  // decoded while the window is built
    UniqueIcon bigIcon, smallIcon;
    int dpi = kLayoutDpi;       // the monitor's, as last given
    int scaleDpi = kLayoutDpi;  // what the layout is scaled to: the monitor's DPI, or less to fit it
};

namespace framework_detail {

inline constexpr UINT kUnloadMessage = WM_APP + 0x51;
inline constexpr UINT kRaiseModalMessage = WM_APP + 0x52;
inline constexpr wchar_t kWindowClass[] = L"TovelaWindow";
inline constexpr wchar_t kOwnerClass[] = L"TovelaOwner";

HINSTANCE Instance() noexcept;
// The hidden window that owns modal dialogs, so that they get no taskbar button.
HWND OwnerWindow() noexcept;
LiveWindow* FindLive(WindowId id) noexcept;
LiveWindow* FromHwnd(HWND hwnd) noexcept;
LiveUnit* FindUnit(LiveWindow& window, UnitId id) noexcept;
// The window's background picture once decoded; null when it has none.
const Picture* Background(const LiveWindow& window) noexcept;
std::vector<LiveWindow*> LiveWindows();

// Registers the window with the framework; it is forgotten again at WM_NCDESTROY.
LiveWindow& Adopt(std::unique_ptr<LiveWindow> window);
void Forget(HWND hwnd);

// Handles Escape and dialog-style keyboard navigation; true when the message was used.
bool PreTranslate(MSG& msg) noexcept;

// What ends a run of the message pump, besides WM_QUIT.
struct PumpStop {
    HWND whileAlive = nullptr;         // the run ends once this window is gone
    DWORD forMilliseconds = INFINITE;  // looked at only when no message is waiting
    HANDLE untilSignalled = nullptr;   // the run ends once this is signalled
};
enum class PumpNesting { Outermost, Nested };
// The one message loop: the main loop, each modal dialog's loop and the delay all run it.
// WM_QUIT ends every run; a nested run posts it again, so that the loop outside ends too.
void PumpMessages(PumpNesting nesting, PumpStop stop) noexcept;

// Re-enables what the window disabled, hands activation back, then destroys it.
void CloseNow(LiveWindow& window);

DWORD WindowStyleOf(const WindowDef& def) noexcept;
// The picture's size as it will be stretched over the client area, asked before the window
// exists: on the primary monitor, at the system's DPI.
SIZE PredictedClientSize(const WindowDef& def);
// Places the window and its units for `dpi` on `monitor`, centred on it or at `topLeft`,
// and gives the units the font and the window the icons of that DPI.
void LayOutAtDpi(LiveWindow& window, int dpi, HMONITOR monitor, std::optional<POINT> topLeft);
// The outer size the window takes at `dpi`, before it is fitted to a monitor.
SIZE ScaledOuterSize(const WindowDef& def, int dpi);
// The scale a unit of ours is drawn at: its window's, or the DPI of a window not of ours.
int ScaleDpiOf(HWND hwnd) noexcept;

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void RegisterControlClasses();
HWND CreateUnitWindow(LiveWindow& window, LiveUnit& unit, int index);

}  // namespace framework_detail
