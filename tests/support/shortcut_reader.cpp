/*
 * Loads a saved shell link through COM and copies its fields into a plain struct, so callers hold
 * no interfaces. ReadShortcut opens and closes COM around ReadLoaded, whose smart pointers are
 * gone by the time it returns. A failed load returns early with loaded still false.
 */
#include "tests/support/shortcut_reader.h"

#include <shlobj.h>

#include "platform/handles.h"

namespace {
ShortcutContents ReadLoaded(const Text& linkPath) {
    ShortcutContents contents;
    ComPtr<IShellLinkW> link;
    ComPtr<IPersistFile> file;
    // loadResult is assigned in the last test, so a failure before Load leaves it at E_FAIL.
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.putVoid())) ||
        FAILED(link->QueryInterface(IID_IPersistFile, file.putVoid())) ||
        FAILED(contents.loadResult = file->Load(linkPath.c_str(), STGM_READ)))
        return contents;
    contents.loaded = true;
    wchar_t text[MAX_PATH * 2] = L"";
    PIDLIST_ABSOLUTE items = nullptr;
    if (SUCCEEDED(link->GetIDList(&items)) && items) {
        if (SHGetPathFromIDListW(items, text)) contents.target = text;
        CoTaskMemFree(items);
    }
    const auto read = [&](Text& into, auto&& get) {
        // The buffer is shared, so clearing it keeps one field's text from showing up in the next.
        text[0] = L'\0';
        if (SUCCEEDED(get())) into = text;
    };
    read(contents.path, [&] { return link->GetPath(text, MAX_PATH * 2, nullptr, 0); });
    read(contents.rawPath, [&] { return link->GetPath(text, MAX_PATH * 2, nullptr, SLGP_RAWPATH); });
    read(contents.description, [&] { return link->GetDescription(text, MAX_PATH * 2); });
    read(contents.workingFolder, [&] { return link->GetWorkingDirectory(text, MAX_PATH * 2); });
    read(contents.arguments, [&] { return link->GetArguments(text, MAX_PATH * 2); });
    link->GetShowCmd(&contents.showCommand);
    return contents;
}
}  // namespace

ShortcutContents ReadShortcut(const Text& linkPath) {
    // Balanced on this thread whatever state COM was in; the interfaces go first.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ShortcutContents contents = ReadLoaded(linkPath);
    // S_FALSE also counts as success and needs its own CoUninitialize; RPC_E_CHANGED_MODE does
    // not.
    if (SUCCEEDED(com)) CoUninitialize();
    return contents;
}
