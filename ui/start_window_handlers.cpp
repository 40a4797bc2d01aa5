#include "ui/start_window_handlers.h"

#include "app/program_texts.h"
#include "platform/file_services.h"
#include "platform/framework.h"
#include "platform/shell_services.h"
#include "ui/forum_links.h"
#include "ui/install_dialog.h"
#include "ui/start_window.h"

void StartWindow_Created() {
    SetVisualStyle(1);
    UniqueFind search;
    programTexts.foundArchiveName = FindFirstMatch(RunDirectory() + L"\\database.bin", search);
    if (programTexts.foundArchiveName.empty()) {
        ShowMessageBox(L"没有找到database.bin文件，请确定下载的补丁是否完整！", kBoxInformationOk,
                       L"Σ(っ °Д °;)っ出现错误了");
        UnloadWindow(kStartWindowId);
        return;
    }
    SetUnitProperty(start_window::self, prop::kVisible, true);
}

void 安装或卸载按钮_Clicked() {
    static_cast<void>(LoadWindow(InstallDialog, 0, true));  // back here once the dialog is gone
}

void 访问汉化组贴吧按钮_Clicked() { OpenUrl(BoardLink()); }

void 按钮1_Clicked() { OpenUrl(ReleaseThreadLink()); }
