// Times start-up to a visible start window: the installer (with database.bin beside it, so
// its start window shows) against the empty window program, each started by CreateProcess
// from here, alternately, many runs. The clock runs from just before CreateProcess to the
// moment the program's first visible top-level window is seen ("shown"), and on until that
// window's thread answers a message, which it does once its first paint is done and it waits
// for input ("ready": what the player sees). Then the window is closed and the process must
// end by itself. Prints each run, the medians and the DLLs loaded.
//
// Usage: startup_bench INSTALLER EMPTY_WINDOW RUNS
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/handles.h"

namespace {

struct Found {
    DWORD processId;
    HWND window;
};

BOOL CALLBACK FindVisible(HWND hwnd, LPARAM lParam) {
    auto* found = reinterpret_cast<Found*>(lParam);
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    if (owner == found->processId && IsWindowVisible(hwnd)) {
        found->window = hwnd;
        return FALSE;
    }
    return TRUE;
}

int LoadedModules(DWORD processId) {
    const UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId));
    if (!snapshot) return -1;
    MODULEENTRY32W entry{sizeof entry};
    int count = 0;
    for (BOOL more = Module32FirstW(snapshot.get(), &entry); more; more = Module32NextW(snapshot.get(), &entry))
        ++count;
    return count;
}

struct Run {
    double shown = 0;  // milliseconds from the start
    double ready = 0;
    int modules = 0;
};

double Now() {
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) * 1000.0 / frequency;
}

// False, with the reason printed, when the program did not show a window or did not end.
bool TimeOne(const std::wstring& exe, Run& run) {
    const std::wstring folder = exe.substr(0, exe.find_last_of(L'\\'));
    std::wstring commandLine = L"\"" + exe + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    const double start = Now();
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                        &startup, &info)) {
        std::fwprintf(stderr, L"cannot start %ls: error %lu\n", exe.c_str(), GetLastError());
        return false;
    }
    const UniqueKernelHandle thread(info.hThread);
    const UniqueKernelHandle process(info.hProcess);
    Found found{info.dwProcessId, nullptr};
    while (!found.window && Now() - start < 10000) {
        EnumWindows(FindVisible, reinterpret_cast<LPARAM>(&found));
        if (!found.window) {
            if (WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0) break;
            Sleep(0);
        }
    }
    run.shown = Now() - start;
    bool ok = found.window != nullptr;
    DWORD_PTR answer = 0;
    if (ok && !SendMessageTimeoutW(found.window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &answer)) ok = false;
    run.ready = Now() - start;
    run.modules = LoadedModules(info.dwProcessId);
    if (!ok) std::fwprintf(stderr, L"%ls showed no window that answered\n", exe.c_str());
    if (found.window) PostMessageW(found.window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.get(), 10000) != WAIT_OBJECT_0) {
        std::fwprintf(stderr, L"%ls did not end after its window was closed\n", exe.c_str());
        TerminateProcess(process.get(), 1);
        ok = false;
    }
    return ok;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[(values.size() - 1) / 2];
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        std::fwprintf(stderr, L"usage: startup_bench INSTALLER EMPTY_WINDOW RUNS\n");
        return 2;
    }
    const std::wstring installer = argv[1], empty = argv[2];
    const int runs = std::max(1, _wtoi(argv[3]));
    Run warm;
    // The first start of each pays for the disk cache; it is not counted.
    if (!TimeOne(installer, warm) || !TimeOne(empty, warm)) return 1;
    std::vector<double> oursShown, plainShown, oursReady, plainReady, extraShown, extraReady;
    int ourModules = 0, plainModules = 0;
    for (int i = 0; i < runs; ++i) {
        Run a, b;
        if (!TimeOne(installer, a) || !TimeOne(empty, b)) return 1;
        oursShown.push_back(a.shown);
        plainShown.push_back(b.shown);
        oursReady.push_back(a.ready);
        plainReady.push_back(b.ready);
        extraShown.push_back(a.shown - b.shown);
        extraReady.push_back(a.ready - b.ready);
        ourModules = a.modules;
        plainModules = b.modules;
        std::printf("run %2d  shown: installer %6.1f empty %6.1f extra %6.1f ms   ready: installer %6.1f empty %6.1f extra %6.1f ms\n",
                    i + 1, a.shown, b.shown, a.shown - b.shown, a.ready, b.ready, a.ready - b.ready);
    }
    std::printf("median shown: installer %.1f ms, empty window %.1f ms, extra %.1f ms (median of the runs' own %.1f ms)\n",
                Median(oursShown), Median(plainShown), Median(oursShown) - Median(plainShown), Median(extraShown));
    std::printf("median ready: installer %.1f ms, empty window %.1f ms, extra %.1f ms (median of the runs' own %.1f ms; target <= 30)\n",
                Median(oursReady), Median(plainReady), Median(oursReady) - Median(plainReady), Median(extraReady));
    std::printf("DLLs and program loaded at the window: installer %d, empty window %d\n", ourModules, plainModules);
    return 0;
}
