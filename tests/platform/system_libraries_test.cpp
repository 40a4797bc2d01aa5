// The DLLs the platform loads itself, on Windows as players have it: Windows 7 without its
// 2011 loader update has no SetDefaultDllDirectories, and its LoadLibraryExW refuses the
// LOAD_LIBRARY_SEARCH_* flags with ERROR_INVALID_PARAMETER. Wine has both, so a stand-in
// loader plays that Windows.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/framework.h"
#include "platform/system_libraries.h"
#include "platform/test_hooks.h"
#include "tests/support/message_box_answerer.h"

namespace {

constexpr WindowId kWindowId = 0x7201;
constexpr UnitRef kSelf{kWindowId, 0x400}, kBar{kWindowId, 0x401};
constexpr UnitDef kUnits[] = {
    {.name = L"bar", .id = kBar.unit, .kind = UnitKind::ProgressBar, .left = 10, .top = 10, .width = 200,
     .height = 16},
};
const WindowDef kWithProgressBar{.name = L"progress", .id = kWindowId, .selfUnit = kSelf.unit,
                                 .title = L"进度", .outerWidth = 300, .outerHeight = 120, .units = kUnits};

struct Load {
    Text path;
    DWORD flags;
};
// The loader calls are plain functions, so the attempts are logged in a global; Use empties it.
std::vector<Load> g_loads;

// Hides just the one function; other names resolve to the real kernel32, so the rest of start-up
// works as usual.
FARPROC WithoutLoaderUpdate(const char* name) noexcept {
    if (std::strcmp(name, "SetDefaultDllDirectories") == 0) return nullptr;
    return GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name);
}

constexpr DWORD kSearchFlags = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_APPLICATION_DIR |
                               LOAD_LIBRARY_SEARCH_USER_DIRS | LOAD_LIBRARY_SEARCH_SYSTEM32 |
                               LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;

// Logs before it decides, so a refused attempt counts too. The tests expect exactly one entry,
// which rules out trying the search flags first and falling back after the refusal.
HMODULE LoadWithoutUpdate(const wchar_t* path, DWORD flags) noexcept {
    g_loads.push_back({path, flags});
    if (flags & kSearchFlags) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return LoadLibraryExW(path, nullptr, flags);
}

// Fails for all paths the way Windows does for a module it cannot find.
HMODULE LoadNothing(const wchar_t*, DWORD) noexcept {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

Text SystemFolder() {
    wchar_t path[MAX_PATH];
    // The returned length leaves out the terminating null. The path normally has no trailing
    // backslash either, so the tests add one before the DLL name.
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    return Text(path, length);
}

Text ClassName(HWND hwnd) {
    wchar_t name[64] = L"";
    GetClassNameW(hwnd, name, 64);
    return name;
}

// Start-up as the program runs it, on the stand-in loader; Windows' own afterwards.
class OldLoader : public testing::Test {
protected:
    void Use(const LoaderCalls& loader) {
        g_loads.clear();
        UseLoaderForTests(&loader);
        RestrictDllLoadingToSystem32();
    }
    void TearDown() override {
        if (IsWindowLoaded(kWindowId)) DestroyWindow(WindowHandle(kWindowId));
        UseLoaderForTests(nullptr);
        RestrictDllLoadingToSystem32();
    }
};

TEST_F(OldLoader, AWindowWithAProgressBarIsBuiltFromComctl32ByItsFullSystem32Path) {
    Use({WithoutLoaderUpdate, LoadWithoutUpdate});
    ASSERT_TRUE(LoadWindow(kWithProgressBar, 0, false));
    const HWND bar = UnitWindowHandle(kBar);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(ToUtf8(ClassName(bar)), "msctls_progress32");
    ASSERT_EQ(g_loads.size(), 1u);
    EXPECT_EQ(ToUtf8(g_loads[0].path), ToUtf8(SystemFolder() + L"\\comctl32.dll"));
    EXPECT_EQ(g_loads[0].flags, static_cast<DWORD>(LOAD_WITH_ALTERED_SEARCH_PATH))
        << "the DLL's own imports are looked for in System32, not in the program's folder";
}

TEST_F(OldLoader, WithTheLoaderUpdateTheSearchStaysInSystem32) {
    // Both calls pass straight through to Windows; the second one also keeps the log that the
    // assertions below read.
    Use({[](const char* name) noexcept { return GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name); },
         [](const wchar_t* path, DWORD flags) noexcept {
             g_loads.push_back({path, flags});
             return LoadLibraryExW(path, nullptr, flags);
         }});
    ASSERT_TRUE(LoadWindow(kWithProgressBar, 0, false));
    ASSERT_NE(UnitWindowHandle(kBar), nullptr);
    ASSERT_EQ(g_loads.size(), 1u);
    EXPECT_EQ(ToUtf8(g_loads[0].path), ToUtf8(SystemFolder() + L"\\comctl32.dll"));
    // Here the flag limits the search for the DLL's imports, where the older loader needs the full
    // path with the altered search order.
    EXPECT_EQ(g_loads[0].flags, static_cast<DWORD>(LOAD_LIBRARY_SEARCH_SYSTEM32));
}

// Runs in the death test's child process while the error box is open and passes its finding on
// through stderr.
void ReportComctlBox(HWND box) {
    bool named = false;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t text[256] = L"";
        GetWindowTextW(child, text, 256);
        // The box has several child windows, such as its button, and one that holds the name is
        // enough.
        named |= std::wstring_view(text).find(L"comctl32.dll") != std::wstring_view::npos;
    }
    std::fprintf(stderr, "%s\n", named ? "COMCTL32-NAMED" : "COMCTL32-NOT-NAMED");
    std::fflush(stderr);
}

void BuildWithNoLoadableDll() {
    // Set up before LoadWindow, because the error box waits for its button.
    DialogAnswerer answerer;
    answerer.Then({Answer::Button, IDOK, L"", ReportComctlBox});
    // UseLoaderForTests gets the address of this local, which stays alive because the process is
    // expected to end inside LoadWindow.
    const LoaderCalls nothing{WithoutLoaderUpdate, LoadNothing};
    UseLoaderForTests(&nothing);
    RestrictDllLoadingToSystem32();
    static_cast<void>(LoadWindow(kWithProgressBar, 0, false));
}

// Exit code -1 alone would fit other run-time errors as well; the text proves that the box names
// the DLL.
TEST(OldLoaderDeathTest, AComctl32ThatCannotBeLoadedIsARunTimeErrorThatNamesIt) {
    EXPECT_EXIT(BuildWithNoLoadableDll(), testing::ExitedWithCode(-1), "COMCTL32-NAMED");
}

}  // namespace
