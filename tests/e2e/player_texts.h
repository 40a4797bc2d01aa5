#pragma once
// The texts a player reads, written out here rather than taken from the program, so that
// a changed character in the program fails the tests.
#include <string>

#include "platform/text.h"

inline constexpr wchar_t kArchiveMissingTitle[] = L"Σ(っ °Д °;)っ出现错误了";
inline constexpr wchar_t kArchiveMissingText[] = L"没有找到database.bin文件，请确定下载的补丁是否完整！";
inline constexpr wchar_t kStartWindowTitle[] = L"《Tovela》汉化1.0安装与卸载程序 By柚柚";
inline constexpr wchar_t kInstallDialogTitle[] = L"汉化安装与卸载";

inline constexpr wchar_t kInstallOrUninstall[] = L"安装或卸载";
inline constexpr wchar_t kVisitBoard[] = L"访问汉化组贴吧";
inline constexpr wchar_t kReportProblem[] = L"汉化问题报错";

// The links, with the forum settings the build was made with.
inline std::string BoardUrl() { return std::string("https://") + E2E_FORUM_HOST + "/f?kw=%E1%B0%D6%DB%BA%BA%BB%AF%D7%E9"; }
inline std::string ReleaseThreadUrl() { return std::string("https://") + E2E_FORUM_HOST + "/p/" + E2E_RELEASE_THREAD; }
