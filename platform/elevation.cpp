#include "platform/elevation.h"

#include <windows.h>
#include <shellapi.h>
#include <winnetwk.h>

#include "platform/file_services.h"
#include "platform/framework.h"
#include "platform/handles.h"
#include "platform/path_rules.h"
#include "platform/system_libraries.h"

namespace {

// The share a drive letter is mapped to (\\server\share), or "".
Text MappedShare(wchar_t letter) {
    const auto connection = SystemFunction<decltype(WNetGetConnectionW)>(SystemDll::Mpr, "WNetGetConnectionW");
    if (!connection) return L"";
    const wchar_t drive[] = {letter, L':', L'\0'};
    wchar_t remote[MAX_PATH] = L"";
    DWORD size = MAX_PATH;
    if (connection(drive, remote, &size) != NO_ERROR || remote[0] != L'\\' || remote[1] != L'\\') return L"";
    return remote;
}

// The path a `subst` drive letter stands for, or "".
Text SubstPath(wchar_t letter) {
    const wchar_t drive[] = {letter, L':', L'\0'};
    wchar_t target[MAX_PATH + 8] = L"";
    if (QueryDosDeviceW(drive, target, MAX_PATH + 8) == 0) return L"";
    return SubstTarget(target).value_or(L"");
}

}  // namespace

bool IsElevated() noexcept {
    // Wine gives every process a full administrator's token; the tests stand in for a
    // player's limited one by this name in the program's environment.
    if (GetEnvironmentVariableW(L"TOVELA_LIMITED_TOKEN", nullptr, 0) != 0) return false;
    const auto openToken = SystemFunction<decltype(OpenProcessToken)>(SystemDll::Advapi32, "OpenProcessToken");
    const auto tokenInformation =
        SystemFunction<decltype(GetTokenInformation)>(SystemDll::Advapi32, "GetTokenInformation");
    if (!openToken || !tokenInformation) return false;
    HANDLE rawToken = nullptr;
    if (!openToken(GetCurrentProcess(), TOKEN_QUERY, &rawToken)) return false;
    const UniqueKernelHandle token(rawToken);
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (!tokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size)) return false;
    // Zero for an administrator's account too, while UAC has it running with the limited token.
    return elevation.TokenIsElevated != 0;
}

Text PathForElevatedRun(const Text& path) {
    Text resolved = path;
    // A subst drive may stand for a folder on another subst or mapped drive; a few steps
    // end any chain, and a loop too.
    for (int step = 0; step < 4; ++step) {
        const std::optional<wchar_t> letter = DriveLetterOf(resolved);
        if (!letter) break;
        Text target = MappedShare(*letter);
        if (target.empty()) target = SubstPath(*letter);
        if (target.empty()) break;
        resolved = WithDriveAs(resolved, target);
    }
    return resolved;
}

bool ElevationCanHelp(const Text& folder) {
    const Text reached = PathForElevatedRun(folder);
    if (IsShareInAnyForm(reached)) return false;
    const std::optional<wchar_t> letter = DriveLetterOf(reached);
    if (!letter) return true;
    const wchar_t root[] = {*letter, L':', L'\\', L'\0'};
    return GetDriveTypeW(root) != DRIVE_REMOTE;
}

ElevatedRun RunSelfAsAdministrator(const Text& arguments) {
    StartOleOnce();  // the shell may hand the start to a COM handler
    const auto execute = SystemFunction<decltype(ShellExecuteExW)>(SystemDll::Shell32, "ShellExecuteExW");
    const Text program = PathForElevatedRun(OwnProgramPath());
    if (!execute || program.empty()) return {};
    SHELLEXECUTEINFOW start{};
    start.cbSize = sizeof start;
    start.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    start.hwnd = GetActiveWindow();
    start.lpVerb = L"runas";
    start.lpFile = program.c_str();
    start.lpParameters = arguments.c_str();
    start.nShow = SW_SHOWNORMAL;
    if (!execute(&start)) {
        return {GetLastError() == ERROR_CANCELLED ? ElevatedStart::Cancelled : ElevatedStart::NotStarted, 0};
    }
    const UniqueKernelHandle process(start.hProcess);
    if (!process) return {};
    WaitWithEvents(process.get());
    // The elevated run had the front; with it gone, the window it was started from takes
    // it back (the elevated run allowed it), so the outcome does not show behind others.
    if (start.hwnd && IsWindow(start.hwnd)) SetForegroundWindow(start.hwnd);
    DWORD exitCode = 0;
    if (!GetExitCodeProcess(process.get(), &exitCode)) return {};
    return {ElevatedStart::Ended, exitCode};
}

void AllowTheFirstRunToTakeTheFront() noexcept { AllowSetForegroundWindow(ASFW_ANY); }

Text OwnCommandLine() {
    const wchar_t* line = GetCommandLineW();
    return line ? Text(line) : Text();
}
