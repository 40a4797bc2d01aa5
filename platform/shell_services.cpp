#include "platform/shell_services.h"

#include <windows.h>
#include <shlobj.h>
#include <shellapi.h>

#include "platform/guarded_call.h"
#include "platform/handles.h"
#include "platform/path_rules.h"
#include "platform/system_libraries.h"
#include "platform/window_state.h"

namespace {

// Called for the thread's top-level windows; one for which GetParent gives a window is passed
// over. `lParam` is BrowseFolder's DisabledWindows, and TRUE keeps the enumeration going.
BOOL CALLBACK DisableUnowned(HWND hwnd, LPARAM lParam) noexcept {
    if (!GetParent(hwnd)) InvokeGuarded([&] { reinterpret_cast<DisabledWindows*>(lParam)->Disable(hwnd); });
    return TRUE;
}

bool EndsWith(const Text& text, const Text& suffix) {
    // Keeps the subtraction below from reaching before the start of the text.
    if (text.size() < suffix.size()) return false;
    return CompareStringOrdinal(text.c_str() + text.size() - suffix.size(), static_cast<int>(suffix.size()),
                                suffix.c_str(), static_cast<int>(suffix.size()), TRUE) == CSTR_EQUAL;
}

// Letter case is ignored: "Tool.LNK" stays as it is, while "Tool" becomes "Tool.lnk".
Text LinkFile(const Text& linkPath) { return EndsWith(linkPath, L".lnk") ? linkPath : linkPath + L".lnk"; }

// A new shell link object; empty when COM cannot make one. ole32 is loaded here, not at start-up.
ComPtr<IShellLinkW> NewShellLink() {
    StartOleOnce();
    const auto createInstance = SystemFunction<decltype(CoCreateInstance)>(SystemDll::Ole32, "CoCreateInstance");
    ComPtr<IShellLinkW> link;
    if (createInstance) {
        // The result can be dropped: on failure the link stays empty, and the callers test for
        // that.
        static_cast<void>(
            createInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.putVoid()));
    }
    return link;
}

}  // namespace

Text BrowseFolder(const Text& title) {
    StartOleOnce();
    const auto browseForFolder = SystemFunction<decltype(SHBrowseForFolderW)>(SystemDll::Shell32, "SHBrowseForFolderW");
    const auto pathFromIdList =
        SystemFunction<decltype(SHGetPathFromIDListW)>(SystemDll::Shell32, "SHGetPathFromIDListW");
    if (!browseForFolder || !pathFromIdList) return L"";
    const ActivationKeeper activation;
    const HWND active = GetActiveWindow();
    DisabledWindows windows;
    EnumThreadWindows(GetCurrentThreadId(), DisableUnowned, reinterpret_cast<LPARAM>(&windows));

    wchar_t displayName[MAX_PATH] = L"";
    BROWSEINFOW browse{};
    browse.hwndOwner = active;
    browse.pidlRoot = nullptr;  // the desktop
    browse.pszDisplayName = displayName;
    browse.lpszTitle = title.c_str();
    browse.ulFlags = BIF_EDITBOX;
    UniqueCoTaskMem chosen(browseForFolder(&browse));

    windows.Restore();
    activation.Restore();

    if (!chosen) return L"";
    wchar_t path[MAX_PATH] = L"";
    if (!pathFromIdList(static_cast<PCIDLIST_ABSOLUTE>(chosen.get()), path)) return L"";
    return WithoutTrailingBackslashes(path);
}

Text SpecialFolder(int kind) {
    int csidl = 0;
    if (kind == kSpecialFolderDesktop) csidl = CSIDL_DESKTOPDIRECTORY;
    else if (kind == kSpecialFolderLocalAppData) csidl = CSIDL_LOCAL_APPDATA;
    else return L"";
    StartOleOnce();
    const auto specialFolderPath =
        SystemFunction<decltype(SHGetSpecialFolderPathW)>(SystemDll::Shell32, "SHGetSpecialFolderPathW");
    wchar_t path[MAX_PATH] = L"";
    if (!specialFolderPath || !specialFolderPath(nullptr, path, csidl, FALSE)) return L"";
    Text result = path;
    if (result.empty()) return L"";
    if (result.back() != L'\\') result += L'\\';
    return result;
}

bool CreateShortcut(const Text& linkPath, const Text& target, const Text& description, const Text& arguments,
                    const Text& workingFolder) {
    const ComPtr<IShellLinkW> link = NewShellLink();
    if (!link) return false;
    // Only the target, the file interface and the save decide the result; a refused description,
    // argument list or working folder does not stop the link being saved.
    if (FAILED(link->SetPath(target.c_str()))) return false;
    link->SetShowCmd(SW_SHOW);
    if (!description.empty()) link->SetDescription(description.c_str());
    if (!arguments.empty()) link->SetArguments(arguments.c_str());
    if (!workingFolder.empty()) link->SetWorkingDirectory(workingFolder.c_str());
    ComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.putVoid()))) return false;
    return SUCCEEDED(file->Save(LinkFile(linkPath).c_str(), TRUE));
}

namespace {
Text FullPathOf(const Text& path) {
    wchar_t full[32768];
    const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(std::size(full)), full, nullptr);
    // GetFullPathNameW gives 0 on failure and the size it needs when the buffer is too small; in
    // both cases the path is compared as given.
    return length == 0 || length >= std::size(full) ? path : Text(full, length);
}

bool SamePath(const Text& a, const Text& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}
}  // namespace

bool RemoveShortcutTo(const Text& linkPath, const Text& target) {
    const Text savedPath = LinkFile(linkPath);
    if (GetFileAttributesW(savedPath.c_str()) == INVALID_FILE_ATTRIBUTES) return true;
    ComPtr<IShellLinkW> link = NewShellLink();
    if (!link) return false;
    ComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.putVoid())) || FAILED(file->Load(savedPath.c_str(), STGM_READ)))
        return false;
    // The item list holds the target as saved; the path block only its ANSI form.
    wchar_t pointsAt[MAX_PATH] = L"";
    const auto pathFromIdList =
        SystemFunction<decltype(SHGetPathFromIDListW)>(SystemDll::Shell32, "SHGetPathFromIDListW");
    PIDLIST_ABSOLUTE items = nullptr;
    if (pathFromIdList && SUCCEEDED(link->GetIDList(&items)) && items) {
        const UniqueCoTaskMem owned(items);
        // Emptied on failure, so that GetPath below is tried instead.
        if (!pathFromIdList(items, pointsAt)) pointsAt[0] = L'\0';
    }
    if (pointsAt[0] == L'\0' && FAILED(link->GetPath(pointsAt, MAX_PATH, nullptr, 0))) return true;
    // With no path to compare, the link cannot be matched to `target` and is left alone.
    if (pointsAt[0] == L'\0') return true;
    if (!SamePath(FullPathOf(pointsAt), FullPathOf(target))) return true;
    file.reset();  // the link is closed before it is deleted
    link.reset();
    // A failed delete still counts as done when the file has gone by other means.
    return DeleteFileW(savedPath.c_str()) || GetFileAttributesW(savedPath.c_str()) == INVALID_FILE_ATTRIBUTES;
}

// Gives no sign of failure: the shell's answer is dropped.
void OpenUrl(const Text& url) noexcept {
    StartOleOnce();  // the shell may hand the link to a COM handler
    if (const auto execute = SystemFunction<decltype(ShellExecuteW)>(SystemDll::Shell32, "ShellExecuteW")) {
        execute(nullptr, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    }
}

bool MoveToRecycleBin(const std::vector<Text>& paths) {
    if (paths.empty()) return true;
    const auto operation = SystemFunction<decltype(SHFileOperationW)>(SystemDll::Shell32, "SHFileOperationW");
    if (!operation) return false;
    // Full paths only (a relative one would be taken from the current folder), each ended
    // by a null and the list by another.
    Text list;
    for (const Text& path : paths) list += path + L'\0';
    list += L'\0';
    SHFILEOPSTRUCTW recycle{};
    recycle.wFunc = FO_DELETE;
    recycle.pFrom = list.c_str();
    recycle.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
    const int result = operation(&recycle);
    bool gone = true;
    for (const Text& path : paths) gone = gone && GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES;
    return result == 0 && !recycle.fAnyOperationsAborted && gone;
}
