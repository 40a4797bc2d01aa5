#pragma once
// The display scale a run of the scale tests is set up for (its CTest entry, dpi_tests_<N>, in tests/dpi/CMakeLists.txt), and
// what the windows must look like at it.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/text.h"

// TOVELA_TEST_DPI; 0 when the program was not started through that entry.
int RunDpi();
Text DpiName(int dpi);  // "144dpi", for screenshot names

// The client areas as laid out: the tables' outer sizes less Wine's frame at 96 dpi.
inline constexpr SIZE kStartWindowClient{994, 575};
inline constexpr SIZE kInstallDialogClient{594, 417};

// The laid-out client area at `dpi`, within 3 %.
testing::AssertionResult ClientIsScaled(HWND window, SIZE laidOut, int dpi);
// Wholly inside the work area of its monitor.
testing::AssertionResult InsideWorkArea(HWND window);
