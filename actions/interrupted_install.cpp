/*
 * Runs the recovery an action needs before its own work and turns the outcome into a go-ahead, or
 * one box and false.
 */
#include "actions/interrupted_install.h"

#include "actions/player_messages.h"
#include "payload/install/newer_installer.h"
#include "payload/install/recovery.h"
#include "platform/framework.h"

namespace {
void TellNewerInstaller() { ShowMessageBox(newer_text::kText, kBoxWarningOk, newer_text::kTitle); }
}  // namespace

bool FinishInterruptedTransaction(const Text& gameFolder) {
    // This test comes first because recovery can roll back or complete work, which must not happen
    // in a newer installer's folder.
    if (LeftByNewerInstaller(gameFolder)) {
        TellNewerInstaller();
        return false;
    }
    switch (RecoverInterruptedTransaction(gameFolder)) {
        case Recovery::NothingToDo:
        case Recovery::RolledBack:
        case Recovery::Completed: return true;
        case Recovery::NewerJournal: TellNewerInstaller(); return false;
        case Recovery::Failed: break;
    }
    ShowMessageBox(recovery_text::kNotRecovered, kBoxWarningOk, recovery_text::kTitle);
    return false;
}
