#pragma once
// The start window: the program's main window, a picture with a column of three buttons.
#include "platform/window_table.h"

inline constexpr WindowId kStartWindowId = 0x52010001;

namespace start_window {
inline constexpr UnitRef self{kStartWindowId, 0x06010000};
inline constexpr UnitRef 按钮1{kStartWindowId, 0x16010105};
inline constexpr UnitRef 安装或卸载按钮{kStartWindowId, 0x16010017};
inline constexpr UnitRef 访问汉化组贴吧按钮{kStartWindowId, 0x1601000d};
}  // namespace start_window

extern const WindowDef StartWindow;
