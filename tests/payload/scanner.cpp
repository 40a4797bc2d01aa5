/*
 * Runs a helper process and talks to it through two named events and a result file. The
 * constructor passes their names on the command line and waits for the ready event. Stop sets the
 * other event, waits for the process to exit and only then reads the count from the file.
 */
#include "tests/payload/scanner.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>

namespace {
// Keeps event names distinct within a process; the process id does so between processes.
std::atomic<unsigned> g_started{0};
}

ScannerStandIn::ScannerStandIn(const Text& folder, unsigned holdMs) {
    const Text prefix = L"tovela-scanner-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(g_started++);
    ready_.reset(CreateEventW(nullptr, TRUE, FALSE, (prefix + L"-ready").c_str()));
    stop_.reset(CreateEventW(nullptr, TRUE, FALSE, (prefix + L"-stop").c_str()));
    Text command = Text(L"\"") + TOVELA_SCANNER_STAND_IN + L"\" \"" + folder + L"\" " + std::to_wstring(holdMs) + L" " +
                   prefix + L"-ready " + prefix + L"-stop \"" + (work_ / L"held.txt") + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
        ADD_FAILURE() << "cannot start the scanner stand-in";
        return;
    }
    UniqueKernelHandle(started.hThread).reset();  // only the process is waited for
    process_.reset(started.hProcess);
    // Waiting on the process too makes an early exit fail at once, as WAIT_OBJECT_0 + 1, not after
    // 30 seconds.
    const HANDLE either[] = {ready_.get(), process_.get()};
    EXPECT_EQ(WaitForMultipleObjects(2, either, FALSE, 30'000), WAIT_OBJECT_0) << "the scanner stand-in did not start";
}

ScannerStandIn::~ScannerStandIn() { Stop(); }

unsigned ScannerStandIn::Stop() {
    // A repeated call returns the stored count; a failed start gives 0.
    if (stopped_ || !process_) return held_;
    stopped_ = true;
    SetEvent(stop_.get());
    EXPECT_EQ(WaitForSingleObject(process_.get(), 30'000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(process_.get(), &code);
    EXPECT_EQ(code, 0u) << "the scanner stand-in failed";
    const std::string result = ReadTestFile(work_ / L"held.txt");
    // "held 3\n" gives 3, as stoul stops at the newline.
    held_ = result.rfind("held ", 0) == 0 ? static_cast<unsigned>(std::stoul(result.substr(5))) : 0;
    return held_;
}
