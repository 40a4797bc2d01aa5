// Start-up: the framework, the exit routine, the start window, the message loop. The start
// window is named at once, so that its picture is decoded while the framework starts.
// Started by the program itself as administrator, it does the work it was handed instead.
#include <windows.h>

#include "actions/hand_over.h"
#include "app/program_texts.h"
#include "platform/elevation.h"
#include "platform/framework.h"
#include "ui/handed_over_run.h"
#include "ui/start_window.h"

namespace {
void FreeProgramTexts() { programTexts.FreeAll(); }
}  // namespace

// The command line counts only in the exact form a hand-over writes; anything else without
// the hand-over's switch is ignored.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    if (const std::optional<HandOver> handOver = ReadHandOver(OwnCommandLine())) {
        StartFramework();
        RegisterExitRoutine(FreeProgramTexts);
        StartHandedOverWork(*handOver);
    } else if (AsksForHandOver(OwnCommandLine())) {
        // Started to do handed work it cannot read: the first run tells the player.
        return elevated_exit::kUnreadHandOver;
    } else {
        StartFramework(StartWindow);
        RegisterExitRoutine(FreeProgramTexts);
        LoadStartWindow(StartWindow);
    }
    RunMessageLoop();
    return FinishFramework();
}
