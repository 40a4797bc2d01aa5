#pragma once
// Runs the installer's own windows inside the test program: a database.bin beside the test
// program makes the start window show, as it does beside the real installer.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/framework.h"
#include "platform/text.h"

class InstallerWindows : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static Text ClassName(HWND hwnd);
    static RECT ClientRect(HWND child);  // in its parent's client coordinates
    static void Pump();
};
