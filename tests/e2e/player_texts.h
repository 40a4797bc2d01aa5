#pragma once
// The texts a player reads, written out here rather than taken from the program, so that
// a changed character in the program fails the tests.
#include <string>

#include "build_settings.h"
#include "platform/text.h"

inline constexpr wchar_t kArchiveMissingTitle[] = L"Σ(っ °Д °;)っ出现错误了";
inline constexpr wchar_t kArchiveMissingText[] = L"没有找到database.bin文件，请确定下载的补丁是否完整！";
// Started from where an archive tool unpacked the program alone.
inline constexpr wchar_t kStartedInsideDownloadText[] =
    L"没有找到database.bin文件：安装程序好像是直接在压缩包里打开的，压缩包里的其他文件还没有解压出来。\r\n"
    L"请先把下载的压缩包解压全部文件到一个文件夹里，再从那个文件夹里运行安装程序。";
// The release and the author the build names (1.0 and 柚柚 unless TOVELA_VERSION and
// TOVELA_AUTHOR say otherwise).
inline constexpr wchar_t kStartWindowTitle[] = L"《Tovela》汉化" E2E_VERSION_SHORT L"安装与卸载程序 By" TOVELA_AUTHOR;
inline constexpr wchar_t kInstallDialogTitle[] = L"汉化安装与卸载";

inline constexpr wchar_t kInstallOrUninstall[] = L"安装或卸载";
inline constexpr wchar_t kVisitBoard[] = L"访问汉化组贴吧";
inline constexpr wchar_t kReportProblem[] = L"汉化问题报错";

inline constexpr wchar_t kInstallButton[] = L"进行安装";
inline constexpr wchar_t kUninstallButton[] = L"卸载汉化";
inline constexpr wchar_t kInstallRunningLabel[] = L"汉化安装中，请耐心等待完成...";
inline constexpr wchar_t kTermsTitle[] = L"确认信息";
inline constexpr wchar_t kTermsText[] =
    L"本补丁仅供学习交流使用，请于下载后24小时内删除，谢谢\r\n请勿将汉化用于任何的商业用途，谢谢！";
inline constexpr wchar_t kInstallDoneTitle[] = L"安装完成";
inline constexpr wchar_t kInstallDoneText[] = L"汉化顺利安装完成了 _(:3 」∠)_";
inline constexpr wchar_t kUninstallConfirmTitle[] = L"QAQ";
inline constexpr wchar_t kUninstallConfirmText[] = L"准备对汉化进行卸载\r\n真的真的要卸载汉化咩？QAQ";
inline constexpr wchar_t kUninstallDoneTitle[] = L"卸载完成";
inline constexpr wchar_t kUninstallDoneText[] = L"汉化卸载完成了 _(:3 」∠)_";
inline constexpr wchar_t kShortcutFile[] = L"《Tovela》汉化版.lnk";
inline constexpr wchar_t kShortcutDescription[] = TOVELA_GROUP_NAME;  // 岚舟汉化组 unless set

// The links, with the forum settings the build was made with.
inline std::string BoardUrl() { return std::string("https://") + E2E_FORUM_HOST + "/f?kw=" + E2E_BOARD_QUERY; }
inline std::string ReleaseThreadUrl() { return std::string("https://") + E2E_FORUM_HOST + "/p/" + E2E_RELEASE_THREAD; }
