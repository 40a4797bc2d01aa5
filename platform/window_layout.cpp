/*
 * Finds the largest scale from the monitor's DPI down to 96 at which the window fits the work
 * area, settling for 96 if none does, and then places the window at that size.
 */
#include "platform/window_layout.h"

#include <algorithm>

#include "platform/dpi.h"

namespace {

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

SIZE OuterSize(const WindowLayoutInput& input, int scaleDpi) {
    return {ScaleToDpi(input.layoutClient.cx, scaleDpi) + Width(input.frame),
            ScaleToDpi(input.layoutClient.cy, scaleDpi) + Height(input.frame)};
}

// Moves [start, start + length) inside [low, high) where it fits.
int KeptInside(int start, int length, int low, int high) {
    // Also keeps std::clamp from getting an upper bound below its lower one. Otherwise, in 0 to
    // 1920, a length of 400 at 1700 moves to 1520.
    if (length >= high - low) return low;
    return std::clamp(start, low, high - length);
}

}  // namespace

WindowLayout LayOutWindow(const WindowLayoutInput& input) {
    WindowLayout layout;
    layout.scaleDpi = input.dpi;
    if (input.dpi > kLayoutDpi) {
        const int workWidth = Width(input.workArea), workHeight = Height(input.workArea);
        // The frame is not scaled: a client 1000 wide with a frame of 16 and a work area of 1920
        // goes from 192 down to 182, if the height fits.
        while (layout.scaleDpi > kLayoutDpi) {
            const SIZE size = OuterSize(input, layout.scaleDpi);
            if (size.cx <= workWidth && size.cy <= workHeight) break;
            --layout.scaleDpi;
        }
    }
    const SIZE size = OuterSize(input, layout.scaleDpi);
    POINT at;
    if (input.topLeft) {
        at = *input.topLeft;
    } else {
        at = {input.monitor.left + (Width(input.monitor) - size.cx) / 2,
              input.monitor.top + (Height(input.monitor) - size.cy) / 2};
    }
    if (input.dpi > kLayoutDpi) {
        at.x = KeptInside(at.x, size.cx, input.workArea.left, input.workArea.right);
        at.y = KeptInside(at.y, size.cy, input.workArea.top, input.workArea.bottom);
    }
    layout.outer = {at.x, at.y, at.x + size.cx, at.y + size.cy};
    return layout;
}

RECT ScaleLayoutRect(const RECT& layout, int scaleDpi) {
    return {ScaleToDpi(layout.left, scaleDpi), ScaleToDpi(layout.top, scaleDpi), ScaleToDpi(layout.right, scaleDpi),
            ScaleToDpi(layout.bottom, scaleDpi)};
}
