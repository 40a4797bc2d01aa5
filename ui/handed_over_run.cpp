/*
 * Opens the install dialog without waiting for it to close, fills in the handed-over folder,
 * disables the three buttons and starts the chosen action on the units a click would use.
 */
#include "ui/handed_over_run.h"

#include "actions/administrator.h"
#include "actions/install.h"
#include "actions/uninstall.h"
#include "app/program_texts.h"
#include "platform/elevation.h"
#include "platform/framework.h"
#include "ui/install_dialog.h"

using namespace install_dialog;

void StartHandedOverWork(const HandOver& handOver) {
    MarkAsHandedOverRun();
    if (!LoadWindow(InstallDialog, 0, false)) return;
    // The dialog shows what it works on; the player chose it in the plain run already.
    SetUnitProperty(本体路径框, prop::kContent, handOver.folder);
    for (const UnitRef button : {安装汉化按钮, 卸载汉化按钮, 浏览文件夹按钮}) SetUnitProperty(button, prop::kDisabled, true);
    // InstallDialog_Created points archivePath at the run directory's database.bin, so the
    // handed-over path is written after the load.
    programTexts.archivePath = handOver.archive;
    if (handOver.action == HandedOverAction::Install) {
        InstallHandedOver(kActionUnits, handOver.folder);
    } else {
        UninstallHandedOver(kActionUnits, handOver.folder);
    }
    AllowTheFirstRunToTakeTheFront();
}
