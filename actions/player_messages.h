#pragma once
// What the install and uninstall actions tell the player, word for word, and the game
// folder's files they both look for.

// The install writes the launcher that the uninstall removes: one name for both.
namespace game_files {
inline constexpr wchar_t kGameExecutable[] = L"\\tovela.exe";
inline constexpr wchar_t kLauncherFile[] = L"\\tovela_chs.exe";
inline constexpr wchar_t kPatchArchive[] = L"\\patch.xp3";
}  // namespace game_files

namespace install_text {
inline constexpr wchar_t kErrorTitle[] = L"Σ(っ °Д °;)っ出现错误了";
inline constexpr wchar_t kNoFolder[] = L"请选择安装路径";
inline constexpr wchar_t kWrongFolder[] = L"请选择《Tovela》的正确的游戏目录";
inline constexpr wchar_t kTermsTitle[] = L"确认信息";
inline constexpr wchar_t kTerms[] =
    L"本补丁仅供学习交流使用，请于下载后24小时内删除，谢谢\r\n请勿将汉化用于任何的商业用途，谢谢！";
inline constexpr wchar_t kDone[] = L"汉化顺利安装完成了 _(:3 」∠)_";
inline constexpr wchar_t kDoneTitle[] = L"安装完成";
inline constexpr wchar_t kLabelDone[] = L"汉化安装完成";
inline constexpr wchar_t kShortcutName[] = L"《Tovela》汉化版";  // described by the group's name

// When the install did not complete.
inline constexpr wchar_t kFailedTitle[] = L"汉化没有安装成功";
inline constexpr wchar_t kLabelFailed[] = L"汉化没有安装成功";
inline constexpr wchar_t kArchiveMissing[] =
    L"找不到汉化数据包 database.bin，汉化没有安装，游戏目录里的文件都没有改动。\r\n"
    L"请把 database.bin 和安装程序放在同一个文件夹里，然后再安装一次。";
inline constexpr wchar_t kArchiveDamaged[] =
    L"汉化数据包 database.bin 已损坏或者不完整，汉化没有安装，游戏目录里的文件都没有改动。\r\n"
    L"请重新下载补丁，然后再安装一次。";
// Another program holds database.bin (a download or an archive tool still writing it, a
// scanner looking at it): the archive may be whole, so no new download is asked for.
inline constexpr wchar_t kArchiveInUse[] =
    L"汉化数据包 database.bin 正被其他程序使用，汉化没有安装，游戏目录里的文件都没有改动。\r\n"
    L"请等下载或者解压完成，关闭正在使用 database.bin 的程序，然后再安装一次。";
inline constexpr wchar_t kFileInUse[] =
    L"游戏目录里有文件正被其他程序使用，汉化没有安装，游戏目录里的文件都没有改动。\r\n"
    L"请先关闭游戏（以及可能打开着游戏文件的其他程序），然后再安装一次。";
inline constexpr wchar_t kFolderNotWritable[] =
    L"无法写入游戏目录，汉化没有安装，游戏目录里的文件都没有改动。\r\n"
    L"请右键点击安装程序，选择“以管理员身份运行”，或者选择其他游戏目录。";
inline constexpr wchar_t kDiskFull[] =
    L"磁盘空间不足，汉化没有安装，游戏目录里的文件都没有改动。\r\n"
    L"请清理出足够的空间，然后再安装一次。";
// Messages that name a member or a path: the text before it, the name, the text after.
struct NamedProblem {
    const wchar_t* before;
    const wchar_t* after;
};
// The archive is whole, but packed in a way the installer cannot install: downloading it
// again gives the same bytes, only the translation group can repack it.
inline constexpr NamedProblem kBadMemberName{
    L"汉化数据包 database.bin 里有一个文件的名字 Windows 不能用：\r\n",
    L"\r\n汉化没有安装，游戏目录里的文件都没有改动。\r\n"
    L"这是汉化组打包时的问题，重新下载也没有用，请告诉汉化组重新打包。"};
// In place of a name that is empty, or has no characters to show.
inline constexpr wchar_t kNameNotShown[] = L"（名字是空的，或者显示不出来）";
inline constexpr NamedProblem kSameFileTwice{
    L"汉化数据包 database.bin 里有两个文件在 Windows 看来是同一个文件：\r\n",
    L"\r\n汉化没有安装，游戏目录里的文件都没有改动。\r\n"
    L"这是汉化组打包时的问题，重新下载也没有用，请告诉汉化组重新打包。"};
inline constexpr NamedProblem kNameClash{
    L"汉化数据包 database.bin 里有一个名字既是文件又是文件夹，Windows 不能这样放：\r\n",
    L"\r\n汉化没有安装，游戏目录里的文件都没有改动。\r\n"
    L"这是汉化组打包时的问题，重新下载也没有用，请告诉汉化组重新打包。"};
inline constexpr NamedProblem kEncryptedMember{
    L"汉化数据包 database.bin 里的文件加了密码，安装程序不能解开它：\r\n",
    L"\r\n汉化没有安装，游戏目录里的文件都没有改动。\r\n"
    L"这是汉化组打包时的问题，重新下载也没有用，请告诉汉化组不加密码重新打包。"};
inline constexpr NamedProblem kMethodNotRead{
    L"汉化数据包 database.bin 里的文件用了安装程序不认识的压缩方法：\r\n",
    L"\r\n汉化没有安装，游戏目录里的文件都没有改动。\r\n"
    L"这是汉化组打包时的问题，重新下载也没有用，请告诉汉化组用普通的 ZIP 压缩（Deflate）重新打包。"};
inline constexpr wchar_t kDataInFront[] =
    L"汉化数据包 database.bin 的开头多了一段不属于压缩包的数据（比如做成了自解压程序），"
    L"汉化没有安装，游戏目录里的文件都没有改动。\r\n"
    L"这是汉化组打包时的问题，重新下载也没有用，请告诉汉化组重新打包。";
inline constexpr wchar_t kNoMembers[] =
    L"汉化数据包 database.bin 里一个文件也没有，汉化没有安装，游戏目录里的文件都没有改动。\r\n"
    L"这是汉化组打包时的问题，重新下载也没有用，请告诉汉化组重新打包。";
inline constexpr NamedProblem kFolderInTheWay{
    L"汉化补丁要在这里放一个文件，可是游戏目录里已经有一个同名的文件夹：\r\n",
    L"\r\n汉化没有安装，游戏目录里的文件都没有改动。\r\n"
    L"请把这个文件夹移走或者改个名字，然后再安装一次。"};
inline constexpr NamedProblem kFileInTheWay{
    L"汉化补丁要在这里放一个文件夹，可是游戏目录里已经有一个同名的文件：\r\n",
    L"\r\n汉化没有安装，游戏目录里的文件都没有改动。\r\n"
    L"请把这个文件移走或者改个名字，然后再安装一次。"};
inline constexpr NamedProblem kDiskTrouble{
    L"写入游戏目录的时候出错了：\r\n",
    L"\r\n汉化没有安装，游戏目录里的文件都没有改动。\r\n"
    L"请检查一下这个磁盘，然后再安装一次。"};
// Security software removed or blocked a file of the patch (most often the launcher, a
// new program file without a signature); the undo put the folder back.
inline constexpr NamedProblem kBlockedBySecurity{
    L"这个文件被杀毒软件或安全软件删除或者拦截了：\r\n",
    L"\r\n汉化没有安装，游戏目录里的文件都没有改动。\r\n"
    L"请在杀毒软件或安全软件里把它从隔离区恢复，或者把游戏目录加入信任（白名单），然后再安装一次。"};
// A folder of the game that the player moved to another drive, leaving a link in its place.
inline constexpr NamedProblem kOtherDrive{
    L"游戏目录里的这个文件夹其实在另一个磁盘上（是一个指向其他磁盘的链接）：\r\n",
    L"\r\n那个磁盘不让安装程序在这个文件夹里放下自己的临时文件，汉化没有安装，游戏目录里的文件都没有改动。\r\n"
    L"请检查那个磁盘能不能写入，或者把这个文件夹移回游戏目录所在的磁盘，然后再安装一次。"};
inline constexpr wchar_t kReadOnlyDrive[] =
    L"游戏目录所在的磁盘是只读的，汉化没有安装，游戏目录里的文件都没有改动。\r\n"
    L"请把游戏放到可以写入的磁盘上，或者选择其他游戏目录。";
inline constexpr wchar_t kLauncherNotWritten[] =
    L"无法写入汉化版启动器 tovela_chs.exe，汉化没有安装，游戏目录里的文件都没有改动。\r\n"
    L"如果游戏正在运行，请先关闭游戏；否则请以管理员身份运行安装程序，或者选择其他游戏目录。";
inline constexpr wchar_t kShortcutNotSaved[] =
    L"汉化已经安装完成，但是没能在桌面上创建快捷方式“《Tovela》汉化版”。\r\n"
    L"请直接运行游戏目录中的 tovela_chs.exe 来启动汉化版。";
// The launcher was taken after the install completed: no shortcut to nothing.
inline constexpr NamedProblem kLauncherTakenNoShortcut{
    L"汉化已经安装完成，但是汉化版启动器被杀毒软件或安全软件删除或者拦截了：\r\n",
    L"\r\n所以没有在桌面上创建快捷方式“《Tovela》汉化版”。\r\n"
    L"请在杀毒软件或安全软件里把它从隔离区恢复，或者把游戏目录加入信任（白名单），然后再安装一次。"};
// When the undo of a failed install could not finish either (a file was in use).
inline constexpr wchar_t kNotRestored[] =
    L"汉化没有安装成功，而且游戏目录没能完全恢复原状（有文件正被其他程序使用）。\r\n"
    L"请先关闭游戏，然后再点一次“进行安装”：安装程序会先把游戏目录恢复原状。";
// Told after the completion message of an install over an earlier one: what that one made,
// which this patch no longer has, and which the player changed since, so it stayed.
inline constexpr wchar_t kKeptTitle[] = L"保留了改动过的文件";
inline constexpr wchar_t kKeptNoLongerPatched[] =
    L"下面这些文件是旧版汉化安装的，新版汉化已经不再需要它们；因为它们在安装以后被改动过，所以原样保留了下来：\r\n";
}  // namespace install_text

// When an install or uninstall that was cut short (the installer was closed by force, the
// power went off) could not be finished or undone before this action.
namespace recovery_text {
inline constexpr wchar_t kTitle[] = L"游戏目录需要恢复";
inline constexpr wchar_t kNotRecovered[] =
    L"上次的汉化安装或卸载没有完成，安装程序还没能把游戏目录恢复原状（有文件正被其他程序使用）。\r\n"
    L"请先关闭游戏（以及可能打开着游戏文件的其他程序），然后再试一次。";
// The same, naming the file another program holds.
inline constexpr wchar_t kHeldBefore[] =
    L"上次的汉化安装或卸载没有完成，安装程序还没能把游戏目录恢复原状，因为这个文件正被其他程序使用：\r\n";
inline constexpr wchar_t kHeldAfter[] =
    L"\r\n请先关闭游戏（以及可能打开着这个文件的其他程序），然后再试一次。";
// The same, the folder refusing this run (access denied).
inline constexpr wchar_t kDeniedBefore[] =
    L"上次的汉化安装或卸载没有完成，安装程序没有权限把游戏目录恢复原状（需要管理员权限）：\r\n";
inline constexpr wchar_t kDeniedAfter[] =
    L"\r\n请右键点击安装程序，选择“以管理员身份运行”，然后再试一次。";
// The same in a run that has administrator rights already.
inline constexpr wchar_t kDeniedEvenAsAdministratorAfter[] =
    L"\r\n即使以管理员身份运行，也没有权限改动这个文件。"
    L"可能的原因：Windows 安全中心的“受控文件夹访问”拦截了安装程序（可以在“病毒和威胁防护”的“勒索软件防护”里允许它），"
    L"游戏目录的权限设置不允许改动，或者游戏目录在网络文件夹里（它的权限由共享它的电脑决定）。\r\n"
    L"请处理好以后再试一次。";
}  // namespace recovery_text

// When the game folder refuses new files to a plain run (under Program Files): going on as
// administrator.
namespace administrator_text {
inline constexpr wchar_t kTitle[] = L"需要管理员权限";
inline constexpr wchar_t kAskInstall[] =
    L"游戏目录不允许写入新文件（需要管理员权限），游戏目录里的文件都还没有改动。\r\n"
    L"要以管理员身份继续安装汉化吗？";
inline constexpr wchar_t kAskUninstall[] =
    L"游戏目录不允许改动文件（需要管理员权限），游戏目录里的文件都还没有改动。\r\n"
    L"要以管理员身份继续卸载汉化吗？";
// The same offer when what an interrupted run left needs administrator rights to be
// finished or undone: the text before the file that refuses this run, and after it.
inline constexpr wchar_t kAskRecoveryBefore[] =
    L"上次的汉化安装或卸载没有完成，安装程序没有权限把游戏目录恢复原状（需要管理员权限）：\r\n";
inline constexpr wchar_t kAskRecoveryInstallAfter[] =
    L"\r\n要以管理员身份继续吗？安装程序会先把游戏目录恢复原状，然后安装汉化。";
inline constexpr wchar_t kAskRecoveryUninstallAfter[] =
    L"\r\n要以管理员身份继续吗？安装程序会先把游戏目录恢复原状，然后卸载汉化。";
inline constexpr wchar_t kCancelledInstall[] =
    L"没有以管理员身份运行，汉化没有安装，游戏目录里的文件都没有改动。";
inline constexpr wchar_t kCancelledUninstall[] =
    L"没有以管理员身份运行，汉化没有卸载，游戏目录里的文件都没有改动。";
inline constexpr wchar_t kNotStartedInstall[] =
    L"没能以管理员身份启动安装程序，汉化没有安装，游戏目录里的文件都没有改动。\r\n"
    L"请右键点击安装程序，选择“以管理员身份运行”，或者选择其他游戏目录。";
inline constexpr wchar_t kNotStartedUninstall[] =
    L"没能以管理员身份启动安装程序，汉化没有卸载，游戏目录里的文件都没有改动。\r\n"
    L"请右键点击安装程序，选择“以管理员身份运行”，然后再卸载一次。";

// The elevated run ended without its work done and without saying why (it was closed by
// force, crashed, or was stopped by security software): told by the first run, with what
// the game folder holds now.
inline constexpr wchar_t kEndedInstallUnfinished[] =
    L"以管理员身份运行的安装程序没有做完安装就结束了（它可能被强制关闭了、出错退出了，或者被安全软件拦截了），"
    L"汉化没有安装成功。\r\n"
    L"游戏目录里还留着这次没做完的改动：下次安装或卸载的时候，安装程序会先把游戏目录恢复原状。\r\n"
    L"请再点一次“进行安装”。";
inline constexpr wchar_t kEndedInstallNothingLeft[] =
    L"以管理员身份运行的安装程序没有做完安装就结束了（它可能被强制关闭了、出错退出了，或者被安全软件拦截了），"
    L"汉化没有安装成功。\r\n"
    L"游戏目录里没有留下这次没做完的改动。\r\n"
    L"请再点一次“进行安装”。";
inline constexpr wchar_t kEndedUninstallUnfinished[] =
    L"以管理员身份运行的安装程序没有做完卸载就结束了（它可能被强制关闭了、出错退出了，或者被安全软件拦截了），"
    L"汉化没有卸载成功。\r\n"
    L"游戏目录里还留着这次没做完的改动：下次安装或卸载的时候，安装程序会先把游戏目录恢复原状。\r\n"
    L"请再点一次“卸载汉化”。";
inline constexpr wchar_t kEndedUninstallNothingLeft[] =
    L"以管理员身份运行的安装程序没有做完卸载就结束了（它可能被强制关闭了、出错退出了，或者被安全软件拦截了），"
    L"汉化没有卸载成功。\r\n"
    L"游戏目录里没有留下这次没做完的改动。\r\n"
    L"请再点一次“卸载汉化”。";

// The folder refuses even a run with administrator's rights (this one was started so, or
// the player started it so): asking for them again would not help.
inline constexpr wchar_t kRefusedEvenAsAdministrator[] =
    L"即使以管理员身份运行，游戏目录也不允许写入，汉化没有安装，游戏目录里的文件都没有改动。\r\n"
    L"可能的原因：Windows 安全中心的“受控文件夹访问”拦截了安装程序（可以在“病毒和威胁防护”的“勒索软件防护”里允许它），"
    L"游戏目录的权限设置不允许改动，或者游戏目录在网络文件夹里（它的权限由共享它的电脑决定）。\r\n"
    L"请处理好以后再安装一次，或者选择其他游戏目录。";
// After the uninstall's text that names the file.
inline constexpr wchar_t kRemovalRefusedEvenAsAdministrator[] =
    L"\r\n即使以管理员身份运行，也没有权限删除这个文件。"
    L"可能的原因：Windows 安全中心的“受控文件夹访问”拦截了安装程序（可以在“病毒和威胁防护”的“勒索软件防护”里允许它），"
    L"游戏目录的权限设置不允许改动，或者游戏目录在网络文件夹里（它的权限由共享它的电脑决定）。\r\n"
    L"请处理好以后再卸载一次。";
// A network folder that refuses: its rights are the other computer's, so no administrator's
// run is offered.
inline constexpr wchar_t kNetworkFolderRefused[] =
    L"游戏目录在网络文件夹里，这台电脑没有写入它的权限，汉化没有安装，游戏目录里的文件都没有改动。\r\n"
    L"以管理员身份运行也没有用：网络文件夹的权限由共享它的电脑决定。"
    L"请在那台电脑上允许写入这个文件夹，或者把游戏复制到这台电脑上，然后再安装一次。";
inline constexpr wchar_t kNetworkRemovalRefused[] =
    L"\r\n这个文件在网络文件夹里，这台电脑没有删除它的权限。"
    L"以管理员身份运行也没有用：网络文件夹的权限由共享它的电脑决定。"
    L"请在那台电脑上允许改动这个文件夹，然后再卸载一次。";
}  // namespace administrator_text

// After an install: old copies of the patch's files in the player's VirtualStore, which a
// game without a manifest reads instead of the game folder's.
namespace virtual_store_text {
inline constexpr wchar_t kTitle[] = L"发现旧的汉化文件";
inline constexpr wchar_t kFound[] =
    L"Windows 的 VirtualStore 文件夹里有和汉化同名的旧文件（以前有程序没有管理员权限却要写入游戏目录，"
    L"Windows 就把文件放到了这里）：\r\n";
// Before and after the number of files, when there are too many to name.
inline constexpr wchar_t kMoreBefore[] = L"……一共 ";
inline constexpr wchar_t kMoreAfter[] = L" 个文件\r\n";
inline constexpr wchar_t kAsk[] =
    L"游戏可能会读取这些旧文件，而不是刚刚安装的汉化。\r\n"
    L"要把这些文件移到回收站吗？VirtualStore 里的其他文件（比如游戏存档）不会被动到。";
inline constexpr wchar_t kNotMoved[] = L"没能把这些文件移到回收站，请手动删除它们：\r\n";
}  // namespace virtual_store_text

// When a newer installer has worked on the game folder: its journal or its record is in
// a format this one does not know, so this one does nothing there.
namespace newer_text {
inline constexpr wchar_t kTitle[] = L"请用新版的安装程序";
inline constexpr wchar_t kText[] =
    L"这个游戏目录已经被更新版本的汉化安装程序处理过，这个安装程序看不懂它留下的记录，"
    L"这次什么都没有做，游戏目录里的文件都没有改动。\r\n"
    L"请用那个更新版本的汉化安装程序来安装或者卸载汉化。";
}  // namespace newer_text

// When another copy of the installer is installing or uninstalling in the same game
// folder (the player started it twice): this one does nothing.
namespace busy_text {
inline constexpr wchar_t kTitle[] = L"请稍等一下";
inline constexpr wchar_t kText[] =
    L"另一个汉化安装程序正在处理这个游戏目录，这次什么都没有做，游戏目录里的文件都没有改动。\r\n"
    L"请等它完成以后再试一次。";
}  // namespace busy_text

namespace uninstall_text {
inline constexpr wchar_t kNoFolder[] = L"请选择补丁的安装路径";
inline constexpr wchar_t kNoFolderTitle[] = L"错误了";
inline constexpr wchar_t kWrongFolder[] = L"路径好像不正确耶";
inline constexpr wchar_t kNotInstalled[] = L"好像乃还没安装汉化耶";
inline constexpr wchar_t kCheckTitle[] = L"_(:3 」∠)_";
inline constexpr wchar_t kConfirm[] = L"准备对汉化进行卸载\r\n真的真的要卸载汉化咩？QAQ";
inline constexpr wchar_t kConfirmTitle[] = L"QAQ";
inline constexpr wchar_t kDone[] = L"汉化卸载完成了 _(:3 」∠)_";
inline constexpr wchar_t kDoneTitle[] = L"卸载完成";

// A game folder whose installs left a record: when the undo of a stopped uninstall could
// not finish either.
inline constexpr wchar_t kNotRestored[] =
    L"汉化没有卸载成功，而且游戏目录没能完全恢复原状（有文件正被其他程序使用）：\r\n";
inline constexpr wchar_t kNotRestoredAdvice[] =
    L"\r\n请先关闭游戏，然后再点一次“卸载汉化”：安装程序会先把游戏目录恢复原状。";
// Told after the completion message: what the uninstall left because the player changed it.
inline constexpr wchar_t kKeptTitle[] = L"保留了改动过的文件";
inline constexpr wchar_t kKeptChanged[] =
    L"下面这些文件在安装汉化以后被改动过，卸载时原样保留了下来：\r\n";
inline constexpr wchar_t kOriginalsBeside[] =
    L"\r\n被汉化替换掉的原来的游戏文件，放回到了它们旁边：\r\n";
// The name an original gets beside a changed file that took its place, before the extension.
inline constexpr wchar_t kOriginalMark[] = L" (原文件)";

// When a file could not be removed: then none is, and the message names it.
inline constexpr wchar_t kFailedTitle[] = L"汉化没有卸载干净";
inline constexpr wchar_t kNotRemoved[] =
    L"有一个文件删不掉，汉化没有卸载，游戏目录里的文件都没有改动：\r\n";
inline constexpr wchar_t kNotRemovedInUse[] =
    L"\r\n这个文件正被其他程序使用。请先关闭游戏（以及可能打开着游戏文件的其他程序），然后再卸载一次。";
inline constexpr wchar_t kNotRemovedOtherDrive[] =
    L"有一个文件夹其实在另一个磁盘上（是一个指向其他磁盘的链接），汉化没有卸载，游戏目录里的文件都没有改动：\r\n";
inline constexpr wchar_t kNotRemovedOtherDriveAdvice[] =
    L"\r\n安装程序没法在那个磁盘上移走或者放回文件（那个磁盘不让写入，或者被替换的原文件还保存在游戏目录所在的磁盘上）。"
    L"请把这个文件夹移回游戏目录所在的磁盘，然后再卸载一次。";
inline constexpr wchar_t kNotRemovedNotWritable[] =
    L"\r\n没有权限删除这个文件。请右键点击安装程序，选择“以管理员身份运行”，然后再卸载一次。";
}  // namespace uninstall_text
