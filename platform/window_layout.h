#pragma once
// Where a window goes and how much it is scaled, worked out from its 96-dpi layout, the
// DPI of its monitor and that monitor's areas. No window is asked anything here.
#include <windows.h>

#include <optional>

struct WindowLayoutInput {
    SIZE layoutClient{};  // the client area as laid out, at 96 dpi
    RECT frame{};         // what the frame adds around the client area at `dpi` (negative left, top)
    int dpi = 96;         // the monitor's
    RECT monitor{};       // the window is centred on it
    RECT workArea{};      // what the taskbar leaves of the monitor
    std::optional<POINT> topLeft;  // where the window goes instead of the middle (moved to another monitor)
};

struct WindowLayout {
    int scaleDpi = 96;  // the DPI the layout is scaled to: the monitor's, or less where that does not fit
    RECT outer{};
};

// At 96 dpi and below the window is centred at its laid-out size and never shrunk or moved
// back, however large it is. Above, its client area is the laid-out one scaled to the
// monitor's DPI, the frame is the system's at that DPI, and the whole window stays inside
// the work area: moved, and where the scale alone makes it too large, made smaller, down
// to the laid-out size.
[[nodiscard]] WindowLayout LayOutWindow(const WindowLayoutInput& input);

// A rectangle of the 96-dpi layout at `scaleDpi`: each edge is scaled, so that units that
// touch at 96 dpi still touch.
[[nodiscard]] RECT ScaleLayoutRect(const RECT& layout, int scaleDpi);
