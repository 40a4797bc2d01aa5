// Under Wine only: Windows links its Western UI fonts to CJK fonts out of the box, Wine does
// not, and it rewrites its own links whenever a program starts under another code page than
// the last one. Set the links again from inside this test program, after that rewrite, so the
// installers it starts show Chinese on an English system as Windows does.
#include <windows.h>

#include <initializer_list>

namespace {

bool RunningUnderWine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

const bool g_linked = [] {
    if (!RunningUnderWine()) return false;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink", 0,
                        nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    static const wchar_t kLink[] = L"wqy-microhei.ttc,WenQuanYi Micro Hei\0";
    for (const wchar_t* face : {L"Tahoma", L"MS Shell Dlg", L"MS Shell Dlg 2", L"Microsoft Sans Serif", L"Segoe UI"}) {
        RegSetValueExW(key, face, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(kLink), sizeof kLink);
    }
    RegCloseKey(key);
    return true;
}();

}  // namespace
