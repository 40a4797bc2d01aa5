#pragma once
// Runs the installer's own windows inside the test program: a database.bin beside the test
// program makes the start window show, as it does beside the real installer.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/framework.h"
#include "platform/test_hooks.h"
#include "platform/text.h"
#include "tests/support/ui_script.h"

class InstallerWindows : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static RECT ClientRect(HWND child);  // in its parent's client coordinates
};
