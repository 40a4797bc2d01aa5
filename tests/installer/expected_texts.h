#pragma once
// What the install action says when it does not complete, written out here rather than
// taken from the program, so that a changed word in the program fails a test.
namespace expected {
inline constexpr char kFailedTitle[] = "汉化没有安装成功";
inline constexpr char kArchiveDamaged[] =
    "汉化数据包 database.bin 已损坏或者不完整，汉化没有安装，游戏目录里的文件都没有改动。\r\n"
    "请重新下载补丁，然后再安装一次。";
inline constexpr char kArchiveMissing[] =
    "找不到汉化数据包 database.bin，汉化没有安装，游戏目录里的文件都没有改动。\r\n"
    "请把 database.bin 和安装程序放在同一个文件夹里，然后再安装一次。";
inline constexpr char kArchiveInUse[] =
    "汉化数据包 database.bin 正被其他程序使用，汉化没有安装，游戏目录里的文件都没有改动。\r\n"
    "请等下载或者解压完成，关闭正在使用 database.bin 的程序，然后再安装一次。";
inline constexpr char kFileInUse[] =
    "游戏目录里有文件正被其他程序使用，汉化没有安装，游戏目录里的文件都没有改动。\r\n"
    "请先关闭游戏（以及可能打开着游戏文件的其他程序），然后再安装一次。";
inline constexpr char kLauncherNotWritten[] =
    "无法写入汉化版启动器 tovela_chs.exe，汉化没有安装，游戏目录里的文件都没有改动。\r\n"
    "如果游戏正在运行，请先关闭游戏；否则请以管理员身份运行安装程序，或者选择其他游戏目录。";
// Messages that name a member or a path: the text before the name and after it.
struct Named {
    const char* before;
    const char* after;
};
// The archive is whole but packed wrong: only the translation group can help.
inline constexpr char kArchiveWrongAfter[] =
    "\r\n汉化没有安装，游戏目录里的文件都没有改动。\r\n"
    "这是汉化组打包时的问题，重新下载也没有用，请告诉汉化组重新打包。";
inline constexpr Named kBadMemberName{"汉化数据包 database.bin 里有一个文件的名字 Windows 不能用：\r\n",
                                      kArchiveWrongAfter};
inline constexpr Named kSameFileTwice{"汉化数据包 database.bin 里有两个文件在 Windows 看来是同一个文件：\r\n",
                                      kArchiveWrongAfter};
inline constexpr char kNameNotShown[] = "（名字是空的，或者显示不出来）";
inline constexpr Named kNameClash{"汉化数据包 database.bin 里有一个名字既是文件又是文件夹，Windows 不能这样放：\r\n",
                                  kArchiveWrongAfter};
inline constexpr Named kEncryptedMember{
    "汉化数据包 database.bin 里的文件加了密码，安装程序不能解开它：\r\n",
    "\r\n汉化没有安装，游戏目录里的文件都没有改动。\r\n"
    "这是汉化组打包时的问题，重新下载也没有用，请告诉汉化组不加密码重新打包。"};
inline constexpr Named kMethodNotRead{
    "汉化数据包 database.bin 里的文件用了安装程序不认识的压缩方法：\r\n",
    "\r\n汉化没有安装，游戏目录里的文件都没有改动。\r\n"
    "这是汉化组打包时的问题，重新下载也没有用，请告诉汉化组用普通的 ZIP 压缩（Deflate）重新打包。"};
inline constexpr char kDataInFront[] =
    "汉化数据包 database.bin 的开头多了一段不属于压缩包的数据（比如做成了自解压程序），"
    "汉化没有安装，游戏目录里的文件都没有改动。\r\n"
    "这是汉化组打包时的问题，重新下载也没有用，请告诉汉化组重新打包。";
inline constexpr char kNoMembers[] =
    "汉化数据包 database.bin 里一个文件也没有，汉化没有安装，游戏目录里的文件都没有改动。\r\n"
    "这是汉化组打包时的问题，重新下载也没有用，请告诉汉化组重新打包。";
inline constexpr Named kFolderInTheWay{
    "汉化补丁要在这里放一个文件，可是游戏目录里已经有一个同名的文件夹：\r\n",
    "\r\n汉化没有安装，游戏目录里的文件都没有改动。\r\n请把这个文件夹移走或者改个名字，然后再安装一次。"};
inline constexpr Named kFileInTheWay{
    "汉化补丁要在这里放一个文件夹，可是游戏目录里已经有一个同名的文件：\r\n",
    "\r\n汉化没有安装，游戏目录里的文件都没有改动。\r\n请把这个文件移走或者改个名字，然后再安装一次。"};

// Another copy of the installer works on the folder.
inline constexpr char kBusyTitle[] = "请稍等一下";
inline constexpr char kBusy[] =
    "另一个汉化安装程序正在处理这个游戏目录，这次什么都没有做，游戏目录里的文件都没有改动。\r\n"
    "请等它完成以后再试一次。";

// A newer installer has worked on the folder.
inline constexpr char kNewerTitle[] = "请用新版的安装程序";
inline constexpr char kNewer[] =
    "这个游戏目录已经被更新版本的汉化安装程序处理过，这个安装程序看不懂它留下的记录，"
    "这次什么都没有做，游戏目录里的文件都没有改动。\r\n"
    "请用那个更新版本的汉化安装程序来安装或者卸载汉化。";
inline constexpr Named kNotRemovedOtherDrive{
    "有一个文件夹其实在另一个磁盘上（是一个指向其他磁盘的链接），汉化没有卸载，游戏目录里的文件都没有改动：\r\n",
    "\r\n安装程序没法在那个磁盘上移走或者放回文件（那个磁盘不让写入，或者被替换的原文件还保存在游戏目录所在的磁盘上）。"
    "请把这个文件夹移回游戏目录所在的磁盘，然后再卸载一次。"};
// Security software took a file of the patch: named between these.
inline constexpr Named kBlockedBySecurity{
    "这个文件被杀毒软件或安全软件删除或者拦截了：\r\n",
    "\r\n汉化没有安装，游戏目录里的文件都没有改动。\r\n"
    "请在杀毒软件或安全软件里把它从隔离区恢复，或者把游戏目录加入信任（白名单），然后再安装一次。"};
inline constexpr Named kLauncherTakenNoShortcut{
    "汉化已经安装完成，但是汉化版启动器被杀毒软件或安全软件删除或者拦截了：\r\n",
    "\r\n所以没有在桌面上创建快捷方式“《Tovela》汉化版”。\r\n"
    "请在杀毒软件或安全软件里把它从隔离区恢复，或者把游戏目录加入信任（白名单），然后再安装一次。"};
}  // namespace expected
