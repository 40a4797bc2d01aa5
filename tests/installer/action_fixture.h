#pragma once
// Runs the install and uninstall buttons inside the real dialog, answering every box as
// the case says, and keeps what the player was shown.
#include <functional>
#include <string>
#include <vector>

#include "tests/installer/installer_fixture.h"
#include "tests/support/message_box_answerer.h"
#include "tests/support/temp_folder.h"

struct ActionRun {
    std::vector<SeenBox> boxes;
    bool dialogStillOpen = false;
    Text labelCaption;
    bool labelVisible = false;
};

class InstallerActions : public InstallerWindows {
protected:
    void SetUp() override;
    void TearDown() override;

    // Puts `folder` into the folder box, presses the button and answers the boxes in turn.
    // `duringWait` runs once the install is waiting (the label shown), if given.
    ActionRun Press(UnitRef button, const Text& folder, std::vector<int> answers,
                    const std::function<void()>& duringWait = {});
    // The same with answers that may act while their box is open.
    ActionRun PressAnswering(UnitRef button, const Text& folder, std::vector<Answer> answers,
                    const std::function<void()>& duringWait = {});
    void WriteArchive(const std::string& zipBytes);
    static Text DesktopLink();
    static std::string Payload();

    TempFolder game{L"游戏"};
};

// A game folder as the player has it before the patch.
void MakeGameFolder(const TempFolder& game);
