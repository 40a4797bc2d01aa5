#pragma once
// The font of every unit: the default GUI font's face, at its 96-dpi height scaled to the
// window's DPI. Made once for each DPI and kept until ReleaseGuiFonts.
#include <windows.h>

// The stock font itself at the DPI it was made for (the system's), else one made for `dpi`.
[[nodiscard]] HFONT GuiFontAt(int dpi);
void ReleaseGuiFonts() noexcept;
