#include "actions/interrupted_install.h"

#include "actions/player_messages.h"
#include "payload/install/recovery.h"
#include "platform/framework.h"

bool FinishInterruptedInstall(const Text& gameFolder) {
    if (RecoverInterruptedInstall(gameFolder) != Recovery::Failed) return true;
    ShowMessageBox(recovery_text::kNotRecovered, kBoxWarningOk, recovery_text::kTitle);
    return false;
}
