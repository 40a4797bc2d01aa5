/*
 * Each case starts with the start window loaded in the test process and ends with windows, queued
 * messages and the archive file cleared away and the pause restored, since cases share one
 * process.
 */
#include "tests/installer/installer_fixture.h"

#include "actions/install.h"
#include "platform/file_services.h"
#include "tests/support/temp_folder.h"
#include "ui/install_dialog.h"
#include "ui/start_window.h"

void InstallerWindows::SetUp() {
    // The install's pause is for the player's eyes; a case that acts during it asks for it.
    pauseBeforeExtraction = 0;
    WriteTestFile(RunDirectory() + L"\\database.bin", "PK\x03\x04");
    LoadStartWindow(StartWindow);
    ASSERT_TRUE(IsWindowLoaded(kStartWindowId));
}

void InstallerWindows::TearDown() {
    for (WindowId id : {kInstallDialogId, kStartWindowId}) {
        if (IsWindowLoaded(id)) DestroyWindow(WindowHandle(id));
    }
    PumpPending();
    MSG msg;
    // A WM_QUIT left in the queue would end the next message loop at once.
    PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    DeleteFileW((RunDirectory() + L"\\database.bin").c_str());
    pauseBeforeExtraction = kPauseBeforeExtraction;
}

RECT InstallerWindows::ClientRect(HWND child) {
    RECT rect;
    GetWindowRect(child, &rect);
    // The RECT goes in as its two corner points.
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

