#include "tests/payload/antivirus.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>

namespace {
// Together with the process id this gives each object its own event names, such as
// tovela-antivirus-1234-0-ready.
std::atomic<unsigned> g_started{0};
constexpr DWORD kAnswerWithin = 30'000;  // a hang, not a wait: every step is signalled
}  // namespace

AntivirusStandIn::AntivirusStandIn(const Text& folder) {
    const Text prefix =
        L"tovela-antivirus-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(g_started++);
    ready_.reset(CreateEventW(nullptr, TRUE, FALSE, (prefix + L"-ready").c_str()));
    // Resets itself, so one signal gives one pass of the child's loop; a manual event would keep
    // it looping.
    remove_.reset(CreateEventW(nullptr, FALSE, FALSE, (prefix + L"-remove").c_str()));
    removed_.reset(CreateEventW(nullptr, FALSE, FALSE, (prefix + L"-removed").c_str()));
    stop_.reset(CreateEventW(nullptr, TRUE, FALSE, (prefix + L"-stop").c_str()));
    Text command = Text(L"\"") + TOVELA_ANTIVIRUS_STAND_IN + L"\" \"" + folder + L"\" " + prefix + L"-ready " +
                   prefix + L"-remove " + prefix + L"-removed " + prefix + L"-stop \"" + (work_ / L"removed.txt") +
                   L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // After a failure `process_` stays empty, and the other methods return early on that.
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
        ADD_FAILURE() << "cannot start the antivirus stand-in";
        return;
    }
    CloseHandle(started.hThread);
    process_.reset(started.hProcess);
    // Watching the process as well ends the wait at once if the child exits early; the result is
    // then WAIT_OBJECT_0 + 1 and the check fails.
    const HANDLE either[] = {ready_.get(), process_.get()};
    EXPECT_EQ(WaitForMultipleObjects(2, either, FALSE, kAnswerWithin), WAIT_OBJECT_0)
        << "the antivirus stand-in did not start";
}

AntivirusStandIn::~AntivirusStandIn() { Stop(); }

void AntivirusStandIn::RemoveNewProgramFiles() {
    if (!process_ || stopped_) return;
    SetEvent(remove_.get());
    const HANDLE either[] = {removed_.get(), process_.get()};
    EXPECT_EQ(WaitForMultipleObjects(2, either, FALSE, kAnswerWithin), WAIT_OBJECT_0)
        << "the antivirus stand-in did not answer";
}

unsigned AntivirusStandIn::Stop() {
    if (stopped_ || !process_) return removedCount_;
    stopped_ = true;
    SetEvent(stop_.get());
    EXPECT_EQ(WaitForSingleObject(process_.get(), kAnswerWithin), WAIT_OBJECT_0);
    // Starts as a failure, so a GetExitCodeProcess that fails is not taken for success.
    DWORD code = 1;
    GetExitCodeProcess(process_.get(), &code);
    EXPECT_EQ(code, 0u) << "the antivirus stand-in failed";
    const std::string result = ReadTestFile(work_ / L"removed.txt");
    // "removed 3" gives 3, as the number starts at index 8; a result without that prefix counts as
    // 0.
    removedCount_ = result.rfind("removed ", 0) == 0 ? static_cast<unsigned>(std::stoul(result.substr(8))) : 0;
    return removedCount_;
}
