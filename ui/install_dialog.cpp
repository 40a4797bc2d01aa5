/*
 * Describes the install dialog as constant data: a table of units with place, caption and click
 * handler, and a window definition that refers to it. The created event, the question whether it
 * may close and the clicks go to functions in install_dialog_handlers. Extraction progress comes
 * in through the ZIP unit and ends at the progress bar.
 */
#include "ui/install_dialog.h"

#include "assets/resource_ids.h"
#include "ui/install_dialog_handlers.h"

namespace {

using namespace install_dialog;

// The handler writes the percent to 进度条1 unscaled, so 40 from the event becomes position 40.
constexpr UnitEventBinding kZipEvents[] = {{.event = 1, .handler = ZIP压缩1_ExtractProgress}};

// Listed in stacking order, the first on top.
constexpr UnitDef kUnits[] = {
    {.name = L"标签1", .id = 标签1.unit, .kind = UnitKind::Label, .left = 16, .top = 304, .width = 216,
     .height = 24, .caption = L"汉化安装中，请耐心等待完成...", .visible = false},
    {.name = L"进度条1", .id = 进度条1.unit, .kind = UnitKind::ProgressBar, .left = 10, .top = 363, .width = 568,
     .height = 16},
    {.name = L"卸载汉化按钮", .id = 卸载汉化按钮.unit, .kind = UnitKind::PushButton, .left = 352, .top = 385,
     .width = 96, .height = 24, .caption = L"卸载汉化", .tabStop = true, .clicked = 卸载汉化按钮_Clicked},
    {.name = L"安装汉化按钮", .id = 安装汉化按钮.unit, .kind = UnitKind::PushButton, .left = 484, .top = 385,
     .width = 96, .height = 24, .caption = L"进行安装", .tabStop = true, .clicked = 安装汉化按钮_Clicked},
    {.name = L"浏览文件夹按钮", .id = 浏览文件夹按钮.unit, .kind = UnitKind::PushButton, .left = 384, .top = 305,
     .width = 198, .height = 24, .caption = L"选择《Tovela》的游戏目录", .tabStop = true,
     .clicked = 浏览文件夹按钮_Clicked},
    {.name = L"本体路径框", .id = 本体路径框.unit, .kind = UnitKind::EditBox, .left = 5, .top = 335, .width = 578,
     .height = 24, .tabStop = true},
    {.name = L"图片框1", .id = 图片框1.unit, .kind = UnitKind::PictureBox, .left = -5, .top = -1, .width = 600,
     .height = 300, .pictureResource = IDR_DIALOG_BANNER},
    {.name = L"ZIP压缩1", .id = ZIP压缩1.unit, .kind = UnitKind::ZipComponent, .visible = false,
     .events = kZipEvents},
};

}  // namespace

// A const at namespace scope is internal to its file by default; the extern declaration in the
// header lets other files link to this one. Designated initializers must keep the member order of
// WindowDef.
const WindowDef InstallDialog{
    .name = L"InstallDialog",
    .id = kInstallDialogId,
    .selfUnit = self.unit,
    .title = L"汉化安装与卸载",
    .outerWidth = 600,
    .outerHeight = 442,
    .minimizeBox = false,
    .visible = true,
    .escapeCloses = true,
    .iconResource = IDR_WINDOW_ICON,
    .created = InstallDialog_Created,
    .mayClose = InstallDialog_MayClose,
    .units = kUnits,
};
