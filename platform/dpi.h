#pragma once
// Display scale. The windows are laid out at 96 dpi and scaled to the DPI of the monitor
// they are on. The calls that Windows 7 lacks are found at run time; where they are
// missing, a window's DPI is the system's (Windows 7 and 8.1 run the program system aware).
#include <windows.h>

inline constexpr int kLayoutDpi = 96;

// A length of the 96-dpi layout at `dpi`, rounded to the nearest pixel.
[[nodiscard]] inline int ScaleToDpi(int length, int dpi) noexcept { return MulDiv(length, dpi, kLayoutDpi); }

// Makes the calling thread per-monitor aware (version 2) where Windows has it, and the
// process system aware where Windows has nothing newer and the manifest was not applied.
void BecomeDpiAware() noexcept;

enum class DpiAwareness { Unknown, Unaware, System, PerMonitor };
// What Windows reports of a window's awareness; Unknown where it cannot say (Windows 7, 8.1).
[[nodiscard]] DpiAwareness WindowDpiAwareness(HWND hwnd) noexcept;

// The DPI the system fonts and metrics were made for (the primary monitor's at sign-in).
[[nodiscard]] int SystemDpi() noexcept;
// The DPI of the monitor a window is on, as Windows gives it to this program.
[[nodiscard]] int WindowDpi(HWND hwnd) noexcept;
// What the frame of a window of this style adds around its client area at `dpi`.
[[nodiscard]] RECT FrameAtDpi(DWORD style, DWORD exStyle, int dpi) noexcept;
// A system metric (GetSystemMetrics' index) at `dpi`.
[[nodiscard]] int MetricAtDpi(int index, int dpi) noexcept;
