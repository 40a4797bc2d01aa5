#pragma once
// Captures what the screen shows of a window, for pixel checks and saved screenshots.
#include <windows.h>

#include <cstdint>
#include <vector>

#include "platform/text.h"

struct Capture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, top-down
    [[nodiscard]] COLORREF at(int x, int y) const {
        const std::uint32_t p = pixels[static_cast<size_t>(y) * width + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
};

// The screen rectangle of `hwnd` (its whole window, frame included), or the whole screen.
Capture CaptureWindow(HWND hwnd);
Capture CaptureScreen();
// What the screen shows of the window (or the whole screen for null) once it is painted:
// the screen is drawn in its own time (under Wine by the X server), so this waits until
// two captures agree and show something, for up to five seconds.
Capture CapturePainted(HWND window);
// What the window's own painting draws of its client area, into a bitmap: the same
// whatever the screen shows of it at the moment.
Capture PrintClient(HWND hwnd);
// Writes the capture as a PNG file; false on failure.
bool SavePng(const Capture& capture, const Text& path);
// The folder the build keeps screenshots in (TOVELA_SCREENSHOTS, else the current folder).
Text ScreenshotFolder();
