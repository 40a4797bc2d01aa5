#include "ui/start_window_handlers.h"

#include "app/program_texts.h"
#include "platform/file_services.h"
#include "platform/framework.h"
#include "platform/shell_services.h"
#include "ui/forum_links.h"
#include "ui/install_dialog.h"
#include "ui/start_window.h"

namespace {
constexpr wchar_t kArchiveMissingTitle[] = L"Σ(っ °Д °;)っ出现错误了";
constexpr wchar_t kArchiveMissing[] = L"没有找到database.bin文件，请确定下载的补丁是否完整！";
// Archive tools and Explorer's zip folders unpack only the program they start, into a
// folder under the temporary folder: the download is whole, only not unpacked yet.
constexpr wchar_t kStartedInsideDownload[] =
    L"没有找到database.bin文件：安装程序好像是直接在压缩包里打开的，压缩包里的其他文件还没有解压出来。\r\n"
    L"请先把下载的压缩包解压全部文件到一个文件夹里，再从那个文件夹里运行安装程序。";
}  // namespace

void StartWindow_Created() {
    SetVisualStyle(1);
    UniqueFind search;
    const Text runDirectory = RunDirectory();
    programTexts.foundArchiveName = FindFirstMatch(runDirectory + L"\\database.bin", search);
    if (programTexts.foundArchiveName.empty()) {
        ShowMessageBox(IsInsideTempFolder(runDirectory) ? kStartedInsideDownload : kArchiveMissing,
                       kBoxInformationOk, kArchiveMissingTitle);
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
