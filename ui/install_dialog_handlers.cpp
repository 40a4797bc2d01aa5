#include "ui/install_dialog_handlers.h"

#include "actions/install.h"
#include "actions/uninstall.h"
#include "actions/work_guard.h"
#include "app/program_texts.h"
#include "platform/file_services.h"
#include "platform/framework.h"
#include "platform/shell_services.h"
#include "ui/install_dialog.h"

using namespace install_dialog;

void InstallDialog_Created() {
    SetVisualStyle(1);
    programTexts.archivePath = RunDirectory() + L"\\database.bin";
}

// The dialog stays open while an install or an uninstall is running.
bool InstallDialog_MayClose() { return !IsActionRunning(); }

void 浏览文件夹按钮_Clicked() {
    // While an install or uninstall works the dialog keeps answering, but the folder it
    // works on stays the one it read: a browser opened now would only hold the work up.
    if (IsActionRunning()) return;
    SetUnitProperty(本体路径框, prop::kContent, BrowseFolder(L"选择《Tovela》的安装目录"));
}

void 安装汉化按钮_Clicked() { InstallPatch(kActionUnits); }

void 卸载汉化按钮_Clicked() { UninstallPatch(kActionUnits); }

void ZIP压缩1_ExtractProgress(std::int32_t percent) { SetUnitProperty(进度条1, prop::kPosition, percent); }
