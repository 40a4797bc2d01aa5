// Start-up: the framework, the exit routine, the start window, the message loop. The start
// window is named at once, so that its picture is decoded while the framework starts.
#include <windows.h>

#include "app/program_texts.h"
#include "platform/framework.h"
#include "ui/start_window.h"

namespace {
void FreeProgramTexts() { programTexts.FreeAll(); }
}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {  // the command line is ignored
    StartFramework(StartWindow);
    RegisterExitRoutine(FreeProgramTexts);
    LoadStartWindow(StartWindow);
    RunMessageLoop();
    return FinishFramework();
}
