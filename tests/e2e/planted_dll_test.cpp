// DLLs planted beside the installer in a player's download folder, under names Windows
// programs commonly load from their own folder. Each leaves a marker file when loaded.
//
// Under Wine a DLL that Wine itself provides is taken from the program's folder only when
// its load order puts native before builtin; Windows searches that folder by default. So
// the installer runs with that order for every name but version.dll: Wine's own user32
// imports version.dll and, in that order, resolves it from the program's folder as the
// process starts, which nothing in the program can prevent. On Windows
// user32 is a KnownDLL and this does not happen; there the import-table test is the guard
// that the installer imports only KnownDLLs. (Wine provides no cryptbase.dll, so that one
// is taken from the program's folder whatever the order.)
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/e2e/player_session.h"

#ifndef E2E_PLANTED_DLLS
#error "E2E_PLANTED_DLLS must name the folder of the built marker DLLs"
#endif

namespace {

const Text kPlantedNames[] = {L"version.dll", L"comctl32.dll", L"uxtheme.dll",
                              L"dwmapi.dll",  L"msimg32.dll",  L"cryptbase.dll"};

Text Lower(Text text) {
    CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

std::string PlantedDll(const Text& name) { return ReadTestFile(WinePath(FromUtf8(E2E_PLANTED_DLLS)) + L"\\" + name); }

// Tells Wine to take `names` from the search path before its own copies, for programs of
// the file name `exe` only, as long as it lives. Wine reads WINEDLLOVERRIDES only from the
// environment it was started with, not from the one a process hands its child, so the
// per-program registry key is the way to set it for one started program.
class NativeFirst {
public:
    NativeFirst(const Text& exe, const std::vector<Text>& names) : key_(L"Software\\Wine\\AppDefaults\\" + exe) {
        RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str());  // left by an earlier, broken run
        HKEY overrides = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, (key_ + L"\\DllOverrides").c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                            nullptr, &overrides, nullptr) != ERROR_SUCCESS) {
            ADD_FAILURE() << "cannot create the load-order key for " << ToUtf8(exe);
            return;
        }
        static constexpr wchar_t kOrder[] = L"native,builtin";
        for (const Text& name : names) {
            const Text stem = name.substr(0, name.size() - 4);
            RegSetValueExW(overrides, stem.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(kOrder), sizeof kOrder);
        }
        RegCloseKey(overrides);
    }
    ~NativeFirst() { RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str()); }
    NativeFirst(const NativeFirst&) = delete;
    NativeFirst& operator=(const NativeFirst&) = delete;

private:
    Text key_;
};

// The markers left in `folder`, as "name-process id", lower case.
std::vector<std::string> Markers(const Text& folder) {
    std::vector<std::string> markers;
    for (const auto& [path, entry] : TakeSnapshot(folder))
        if (!path.empty()) markers.push_back(ToUtf8(Lower(path)));
    return markers;
}

// Runs `exe` with `arguments` to its end; its process id, or 0.
DWORD RunToEnd(const Text& exe, const Text& arguments, const EnvironmentChanges& environment, DWORD& exitCode) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    Text commandLine = L"\"" + exe + L"\" " + arguments;
    std::vector<wchar_t> block = EnvironmentBlock(environment);
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                        block.data(), nullptr, &startup, &info)) {
        ADD_FAILURE() << "cannot start " << ToUtf8(exe) << ", error " << GetLastError();
        return 0;
    }
    CloseHandle(info.hThread);
    const bool ended = WaitForSingleObject(info.hProcess, kWaitMs) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(info.hProcess, 99);
    GetExitCodeProcess(info.hProcess, &exitCode);
    CloseHandle(info.hProcess);
    EXPECT_TRUE(ended) << ToUtf8(exe) << " did not end";
    return info.dwProcessId;
}

}  // namespace

// Without this the empty marker folder of the installer's run would prove nothing.
TEST(PlantedDlls, AProgramThatDoesNotRestrictLoadingTakesEveryOneFromItsOwnFolder) {
    TempFolder folder(L"tovela-e2e-probe"), markers(L"tovela-e2e-markers");
    const Text probe = folder / L"dll_probe.exe";
    ASSERT_TRUE(CopyFileW(WinePath(FromUtf8(E2E_DLL_PROBE)).c_str(), probe.c_str(), TRUE));
    Text arguments;
    std::vector<Text> names;
    for (const Text& name : kPlantedNames) {
        WriteTestFile(folder / name, PlantedDll(name));
        arguments += name + L" ";
        names.push_back(name);
    }
    const NativeFirst order(L"dll_probe.exe", names);
    DWORD exitCode = 0;
    const DWORD processId = RunToEnd(probe, arguments, {{L"TOVELA_DLL_MARKERS", markers.path()}}, exitCode);
    ASSERT_NE(processId, 0u);
    EXPECT_EQ(exitCode, 0u) << "DLLs the probe could not load at all";
    std::vector<std::string> expected;
    for (const Text& name : kPlantedNames) expected.push_back(ToUtf8(name + L"-" + std::to_wstring(processId)));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Markers(markers.path()), expected);
}

TEST(PlantedDlls, NoneIsLoadedByTheInstallerThroughAWholeInstallAndUninstall) {
    TempFolder markers(L"tovela-e2e-markers");
    std::vector<std::pair<Text, std::string>> planted;
    std::vector<Text> nativeFirst;
    for (const Text& name : kPlantedNames) {
        planted.emplace_back(name, PlantedDll(name));
        if (name != L"version.dll") nativeFirst.push_back(name);  // see the top of this file
    }
    const GameFolder game(L"游戏");
    const OwnDesktop desktop;
    const NativeFirst order(L"tovela_chs_setup.exe", nativeFirst);
    {
        PlayerSession session(planted, {{L"TOVELA_DLL_MARKERS", markers.path()}});
        // A planted DLL that did load may well break the run; its marker is what counts.
        [&] {
            ASSERT_NO_FATAL_FAILURE(session.WaitForStartWindow());
            ASSERT_NO_FATAL_FAILURE(session.Install(game.path()));
            EXPECT_TRUE(PathExists(game.path() + L"\\patch.xp3"));
            ASSERT_NO_FATAL_FAILURE(session.Uninstall(game.path()));
            EXPECT_FALSE(PathExists(game.path() + L"\\patch.xp3"));
            session.Quit();
        }();
    }
    EXPECT_EQ(Markers(markers.path()), std::vector<std::string>{}) << "planted DLLs were loaded by the installer";
}
