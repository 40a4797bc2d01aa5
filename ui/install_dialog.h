/*
 * Gives the dialog and its units fixed ids, each UnitRef pairing the window's id with a unit's, so
 * the unit table, the handlers and the actions address the same unit.
 */
#pragma once
// The install dialog: banner, status label, folder box, progress bar and the two actions.
#include "actions/dialog_units.h"
#include "platform/window_table.h"

inline constexpr WindowId kInstallDialogId = 0x520100bd;

namespace install_dialog {
inline constexpr UnitRef self{kInstallDialogId, 0x060100bc};
inline constexpr UnitRef 标签1{kInstallDialogId, 0x1601011f};
inline constexpr UnitRef 进度条1{kInstallDialogId, 0x160100ea};
inline constexpr UnitRef 卸载汉化按钮{kInstallDialogId, 0x160100d4};
inline constexpr UnitRef 安装汉化按钮{kInstallDialogId, 0x160100c2};
inline constexpr UnitRef 浏览文件夹按钮{kInstallDialogId, 0x160100bf};
inline constexpr UnitRef 本体路径框{kInstallDialogId, 0x160100be};
inline constexpr UnitRef 图片框1{kInstallDialogId, 0x160100db};
inline constexpr UnitRef ZIP压缩1{kInstallDialogId, 0x160100c4};

// Filled by position, so the order must follow DialogUnits. The progress bar is left out: the ZIP
// unit's progress handler moves it.
inline constexpr DialogUnits kActionUnits{kInstallDialogId, 本体路径框, 标签1, 安装汉化按钮, 卸载汉化按钮,
                                          浏览文件夹按钮, ZIP压缩1};
}  // namespace install_dialog

extern const WindowDef InstallDialog;
