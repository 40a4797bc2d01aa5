/*
 * Looks up live windows and units in the framework's tables and gives their Win32 handles.
 */
#include "platform/test_hooks.h"

#include "platform/framework_internal.h"

using namespace framework_detail;

bool IsWindowLoaded(WindowId window) noexcept { return FindLive(window) != nullptr; }

HWND WindowHandle(WindowId window) noexcept {
    const LiveWindow* live = FindLive(window);
    return live ? live->hwnd : nullptr;
}

HWND UnitWindowHandle(UnitRef ref) noexcept {
    LiveWindow* live = FindLive(ref.window);
    if (!live) return nullptr;
    // The window's own unit stands for the window itself, so it is answered before the unit
    // search.
    if (ref.unit == live->def->selfUnit) return live->hwnd;
    const LiveUnit* unit = FindUnit(*live, ref.unit);
    return unit ? unit->hwnd : nullptr;
}

HWND FrameworkOwnerWindow() noexcept { return OwnerWindow(); }
