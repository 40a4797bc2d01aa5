#pragma once
// For tests only, never linked into the release exe: the Win32 windows behind the
// framework's tables, and a stand-in for the DLL loader. The program itself addresses
// windows and units only by their ids.
#include <windows.h>

#include "platform/loader_calls.h"
#include "platform/window_table.h"

[[nodiscard]] bool IsWindowLoaded(WindowId window) noexcept;
// The Win32 window behind a window or unit, or null when it is not loaded.
[[nodiscard]] HWND WindowHandle(WindowId window) noexcept;
[[nodiscard]] HWND UnitWindowHandle(UnitRef unit) noexcept;
// The hidden window that owns every modal dialog.
[[nodiscard]] HWND FrameworkOwnerWindow() noexcept;

// The loader calls the platform makes, so that a test can play a Windows that lacks some
// (platform/loader_calls.h; test_loader.cpp). Null puts Windows' own calls back. Either
// way comctl32 is loaded afresh when next needed.
void UseLoaderForTests(const LoaderCalls* loader) noexcept;
