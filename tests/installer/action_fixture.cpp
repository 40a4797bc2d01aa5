/*
 * Drives the real install dialog from a test: fills in the folder, clicks a button, feeds prepared
 * answers to the message boxes and hands back what was shown. Press turns plain button codes into
 * answers and passes them to PressAnswering, which queues three steps and then loads the dialog,
 * so the steps run while that call is still in progress. The desktop link is deleted both before
 * and after a test.
 */
#include "tests/installer/action_fixture.h"

#include "actions/install.h"
#include "actions/work_guard.h"
#include "payload/launcher/launcher_payload.h"
#include "platform/file_services.h"
#include "platform/shell_services.h"
#include "tests/support/ui_script.h"
#include "ui/install_dialog.h"

using namespace install_dialog;

void MakeGameFolder(const TempFolder& game) {
    WriteTestFile(game / L"tovela.exe", "MZ game");
    WriteTestFile(game / L"data.xp3", "original data");
}

void InstallerActions::SetUp() {
    InstallerWindows::SetUp();
    MakeGameFolder(game);
    // A link left by an earlier run would spoil a test that checks whether the shortcut was
    // created.
    DeleteFileW(DesktopLink().c_str());
}

void InstallerActions::TearDown() {
    DeleteFileW(DesktopLink().c_str());
    InstallerWindows::TearDown();
}

void InstallerActions::WriteArchive(const std::string& zipBytes) {
    WriteTestFile(RunDirectory() + L"\\database.bin", zipBytes);
}

Text InstallerActions::DesktopLink() { return SpecialFolder(kSpecialFolderDesktop) + L"《Tovela》汉化版.lnk"; }

std::string InstallerActions::Payload() {
    const auto bytes = LauncherPayload();
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

ActionRun InstallerActions::Press(UnitRef button, const Text& folder, std::vector<int> answers,
                                  const std::function<void()>& duringWait) {
    std::vector<Answer> pressed;
    for (int answer : answers) pressed.push_back({Answer::Button, answer});
    return PressAnswering(button, folder, std::move(pressed), duringWait);
}

ActionRun InstallerActions::PressAnswering(UnitRef button, const Text& folder, std::vector<Answer> answers,
                                  const std::function<void()>& duringWait) {
    ActionRun run;
    DialogAnswerer boxes;
    for (Answer& answer : answers) boxes.Then(std::move(answer));
    // Keeps duringWait to one run, since the condition below is tested repeatedly while the label
    // stays visible.
    bool waitStepDone = false;
    // The step below must find the install waiting: give it the player's whole pause.
    if (duringWait) pauseBeforeExtraction = kPauseBeforeExtraction;

    // The steps run inside LoadWindow below, in this frame.
    QueueSteps({[&] {
                    SetUnitProperty(本体路径框, prop::kContent, folder);
                    // Posted, not sent: this step returns before the button's action starts, so
                    // the next one can watch the action run.
                    PostMessageW(UnitWindowHandle(button), BM_CLICK, 0, 0);
                },
                Step::Until([&] {
                    if (duringWait && !waitStepDone && IsWindowLoaded(kInstallDialogId) &&
                        std::get<std::int32_t>(GetUnitProperty(标签1, prop::kVisible))) {
                        waitStepDone = true;
                        duringWait();
                    }
                    // No action runs before the posted click is handled either; answers still
                    // unused keep this step from ending that early.
                    return !IsActionRunning() && boxes.unanswered() == 0;
                }),
                [&] {
                    // If the action closed the dialog itself there is no label to read, and the
                    // label fields keep their defaults.
                    run.dialogStillOpen = IsWindowLoaded(kInstallDialogId);
                    if (run.dialogStillOpen) {
                        run.labelCaption = GetUnitText(标签1, prop::kCaption);
                        run.labelVisible = std::get<std::int32_t>(GetUnitProperty(标签1, prop::kVisible)) != 0;
                        UnloadWindow(kInstallDialogId);
                    }
                }});
    EXPECT_TRUE(LoadWindow(InstallDialog, 0, true));
    ClearSteps();
    // The pause is shared state, so it must not carry over into the next press.
    pauseBeforeExtraction = 0;
    run.boxes = boxes.seen();
    EXPECT_EQ(boxes.unanswered(), 0u) << "a box the case expected was not shown";
    return run;
}
