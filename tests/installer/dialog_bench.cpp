// Times one install as the player waits for it: through the real install dialog (its
// progress bar, the staged install, the commit and the launcher), from the moment the
// terms box is answered with Yes to the moment the completion box shows, less the
// fixed wait before the extraction, which is timed in the same process. Also reports
// the process's peak memory beyond its footprint once the terms are answered: up to the
// completion box, which is the install's, and then with the desktop shortcut, which
// loads the shell's libraries only then. Used by tools/bench.sh.
//   dialog_bench ARCHIVE GAME_FOLDER
#include <windows.h>
#include <psapi.h>

#include <cstdio>

#include "actions/player_messages.h"
#include "actions/work_guard.h"
#include "app/program_texts.h"
#include "platform/framework.h"
#include "platform/test_hooks.h"
#include "platform/handles.h"
#include "ui/install_dialog.h"

namespace {
using namespace install_dialog;

constexpr int kWaitBeforeExtraction = 3000;  // the install's own DelayWithEvents

struct Run {
    Text archive;
    Text game;
    LARGE_INTEGER termsAnswered{};
    LARGE_INTEGER outcomeShown{};
    HWND termsBox = nullptr;
    Text outcomeTitle;
    bool clicked = false;
    SIZE_T idleWorkingSet = 0;
    SIZE_T idlePagefile = 0;
    PROCESS_MEMORY_COUNTERS atOutcome{};
};
Run g_run;

PROCESS_MEMORY_COUNTERS Memory() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters;
}

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

Text ClassName(HWND hwnd) {
    wchar_t name[64] = L"";
    GetClassNameW(hwnd, name, 64);
    return name;
}

// Answers the terms with Yes and whatever comes after with OK, noting when each happens.
LRESULT CALLBACK BoxHook(int code, WPARAM wParam, LPARAM lParam) {
    const HWND hwnd = reinterpret_cast<HWND>(wParam);
    if (code == HCBT_ACTIVATE && ClassName(hwnd) == L"#32770") {
        wchar_t title[128] = L"";
        GetWindowTextW(hwnd, title, 128);
        if (Text(title) == install_text::kTermsTitle) {
            g_run.termsBox = hwnd;
            PostMessageW(hwnd, WM_COMMAND, IDYES, 0);
        } else {
            if (g_run.outcomeTitle.empty()) {
                QueryPerformanceCounter(&g_run.outcomeShown);
                g_run.atOutcome = Memory();
                g_run.outcomeTitle = title;
            }
            PostMessageW(hwnd, WM_COMMAND, IDOK, 0);
        }
    }
    if (code == HCBT_DESTROYWND && hwnd == g_run.termsBox && g_run.termsBox) {
        QueryPerformanceCounter(&g_run.termsAnswered);
        // Idle from here: the dialog and a box have been shown, nothing is installed yet.
        const PROCESS_MEMORY_COUNTERS idle = Memory();
        g_run.idleWorkingSet = idle.WorkingSetSize;
        g_run.idlePagefile = idle.PagefileUsage;
        g_run.termsBox = nullptr;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// From the dialog's own loop: press install once, close the dialog if the install left
// it open (it failed).
void CALLBACK Drive(HWND, UINT, UINT_PTR, DWORD) {
    if (!IsWindowLoaded(kInstallDialogId)) return;
    if (!g_run.clicked) {
        g_run.clicked = true;
        programTexts.archivePath = g_run.archive;
        SetUnitProperty(本体路径框, prop::kContent, g_run.game);
        PostMessageW(UnitWindowHandle(安装汉化按钮), BM_CLICK, 0, 0);
        return;
    }
    if (!IsActionRunning() && !g_run.outcomeTitle.empty()) UnloadWindow(kInstallDialogId);
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: dialog_bench ARCHIVE GAME_FOLDER\n");
        return 2;
    }
    g_run.archive = argv[1];
    g_run.game = argv[2];
    CreateDirectoryW(g_run.game.c_str(), nullptr);
    const UniqueFile exe(CreateFileW((g_run.game + L"\\tovela.exe").c_str(), GENERIC_WRITE, 0, nullptr,
                                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (!exe || !WriteFile(exe.get(), "MZ game", 7, &written, nullptr)) {
        std::fprintf(stderr, "dialog_bench: cannot write the game folder\n");
        return 1;
    }
    StartFramework();

    LARGE_INTEGER before, after;
    QueryPerformanceCounter(&before);
    DelayWithEvents(kWaitBeforeExtraction);
    QueryPerformanceCounter(&after);
    const double wait = Seconds(before, after);

    const UniqueHook hook(SetWindowsHookExW(WH_CBT, BoxHook, nullptr, GetCurrentThreadId()));
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, Drive);
    if (!LoadWindow(InstallDialog, 0, true)) {
        std::fprintf(stderr, "dialog_bench: the dialog did not load\n");
        return 1;
    }
    KillTimer(nullptr, timer);
    const PROCESS_MEMORY_COUNTERS peak = Memory();

    const bool done = g_run.outcomeTitle == install_text::kDoneTitle;
    std::printf("seconds %.3f\n", Seconds(g_run.termsAnswered, g_run.outcomeShown) - wait);
    std::printf("wait %.3f\n", wait);
    std::printf("installed %d\n", done ? 1 : 0);
    const auto beyondIdle = [](SIZE_T value, SIZE_T idle) {
        return static_cast<long>((static_cast<long long>(value) - static_cast<long long>(idle)) / 1024);
    };
    std::printf("peak_working_set_delta_kib %ld\n", beyondIdle(g_run.atOutcome.PeakWorkingSetSize, g_run.idleWorkingSet));
    std::printf("peak_pagefile_delta_kib %ld\n", beyondIdle(g_run.atOutcome.PeakPagefileUsage, g_run.idlePagefile));
    std::printf("with_shortcut_working_set_delta_kib %ld\n", beyondIdle(peak.PeakWorkingSetSize, g_run.idleWorkingSet));
    std::printf("with_shortcut_pagefile_delta_kib %ld\n", beyondIdle(peak.PeakPagefileUsage, g_run.idlePagefile));
    FinishFramework();
    return done ? 0 : 1;
}
