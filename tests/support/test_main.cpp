// Every test program starts the window framework first, as the installer does.
#include <gtest/gtest.h>

#include "platform/framework.h"

int wmain(int argc, wchar_t** argv) {
    testing::InitGoogleTest(&argc, argv);
    StartFramework();
    const int result = RUN_ALL_TESTS();
    FinishFramework();
    return result;
}
