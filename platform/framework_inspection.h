#pragma once
// What tests look at behind the framework's tables: the Win32 windows of loaded windows
// and units. The program itself addresses windows and units only by their ids.
#include <windows.h>

#include "platform/window_table.h"

[[nodiscard]] bool IsWindowLoaded(WindowId window) noexcept;
// The Win32 window behind a window or unit, or null when it is not loaded.
[[nodiscard]] HWND WindowHandle(WindowId window) noexcept;
[[nodiscard]] HWND UnitWindowHandle(UnitRef unit) noexcept;
// The hidden window that owns every modal dialog.
[[nodiscard]] HWND FrameworkOwnerWindow() noexcept;
