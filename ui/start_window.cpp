#include "ui/start_window.h"

#include "assets/resource_ids.h"
#include "build_settings.h"
#include "ui/start_window_handlers.h"

namespace {

using namespace start_window;

// Listed in stacking order, the first on top; on screen the column reads from the top
// "安装或卸载", "访问汉化组贴吧", "汉化问题报错".
constexpr UnitDef kUnits[] = {
    {.name = L"按钮1", .id = 按钮1.unit, .kind = UnitKind::PushButton, .left = 850, .top = 167, .width = 100,
     .height = 30, .caption = L"汉化问题报错", .tabStop = true, .clicked = 按钮1_Clicked},
    {.name = L"安装或卸载按钮", .id = 安装或卸载按钮.unit, .kind = UnitKind::PushButton, .left = 850, .top = 69,
     .width = 100, .height = 30, .caption = L"安装或卸载", .tabStop = true, .clicked = 安装或卸载按钮_Clicked},
    {.name = L"访问汉化组贴吧按钮", .id = 访问汉化组贴吧按钮.unit, .kind = UnitKind::PushButton, .left = 850,
     .top = 117, .width = 100, .height = 30, .caption = L"访问汉化组贴吧", .tabStop = true,
     .clicked = 访问汉化组贴吧按钮_Clicked},
};

}  // namespace

const WindowDef StartWindow{
    .name = L"StartWindow",
    .id = kStartWindowId,
    .selfUnit = self.unit,
    .title = L"《Tovela》汉化" TOVELA_VERSION_SHORT L"安装与卸载程序 By" TOVELA_AUTHOR,
    .outerWidth = 1000,
    .outerHeight = 600,
    .minimizeBox = true,
    .visible = false,  // the created event shows it, or not at all
    .escapeCloses = false,
    .iconResource = IDR_WINDOW_ICON,
    .backgroundPicture = IDR_START_BACKGROUND,
    .created = StartWindow_Created,
    .units = kUnits,
};
