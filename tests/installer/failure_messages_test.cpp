// Archives and game folders that clash, each with the message the player gets: it names
// what really stopped the install (the member, or the path and what is in its way), so
// that what the player then does can help. The folder is left as it was every time.
#include <gtest/gtest.h>
#include <windows.h>

#include "tests/installer/action_fixture.h"
#include "tests/installer/expected_texts.h"
#include "tests/payload/disk_for_actions.h"
#include "tests/payload/forwarding_disk.h"
#include "platform/path_rules.h"
#include "payload/install/win32_disk.h"
#include "tests/payload/folder_snapshot.h"
#include "payload/zip/zip_builder.h"
#include "ui/install_dialog.h"

namespace {

using namespace install_dialog;
using FailureMessages = InstallerActions;

ZipEntry Utf8Entry(const std::string& name, const std::string& data) {
    ZipEntry entry = FileEntry(name, data);
    entry.flags |= 0x0800;  // the name is UTF-8
    return entry;
}

std::string Named(const expected::Named& message, const Text& name) {
    return std::string(message.before) + ToUtf8(name) + message.after;
}

TEST_F(FailureMessages, EachClashNamesWhatIsInTheWay) {
    const ZipEntry patch = FileEntry("patch.xp3", "translated scenario");
    struct Case {
        const char* name;
        std::vector<ZipEntry> archive;
        std::vector<const wchar_t*> gameFolders;   // made in the game folder first
        std::vector<const wchar_t*> gameFiles;     // made in the game folder first
        const expected::Named* message;
        Text named;       // relative to the game folder, or the member's name
        bool memberName;  // `named` is the member's name, not a path
    } cases[] = {
        {"question mark", {patch, FileEntry("what?.txt", "x")}, {}, {}, &expected::kBadMemberName, L"what?.txt", true},
        {"star", {patch, FileEntry("data/a*b.txt", "x")}, {}, {}, &expected::kBadMemberName, L"data/a*b.txt", true},
        {"less and greater", {patch, FileEntry("<b>.txt", "x")}, {}, {}, &expected::kBadMemberName, L"<b>.txt", true},
        {"bar", {patch, FileEntry("a|b.txt", "x")}, {}, {}, &expected::kBadMemberName, L"a|b.txt", true},
        {"double quote", {patch, FileEntry("say\"hi\".txt", "x")}, {}, {}, &expected::kBadMemberName,
         L"say\"hi\".txt", true},
        {"control character", {patch, FileEntry("tab\tname.txt", "x")}, {}, {}, &expected::kBadMemberName,
         L"tab\tname.txt", true},
        {"device name", {patch, FileEntry("data/aux.txt", "x")}, {}, {}, &expected::kBadMemberName, L"data/aux.txt",
         true},
        {"a NUL", {patch, FileEntry(std::string("a\0b.txt", 7), "x")}, {}, {}, &expected::kBadMemberName,
         L"a<NUL>b.txt", true},
        {"an empty name", {patch, FileEntry("", "x")}, {}, {}, &expected::kBadMemberName,
         FromUtf8(expected::kNameNotShown), true},
        {"260 bytes", {patch, FileEntry("d/" + std::string(258, 'n'), "x")}, {}, {}, &expected::kBadMemberName,
         L"d/" + Text(98, L'n') + L"\u2026", true},
        {"a level over 255 characters", {patch, FileEntry(std::string(256, 'n'), "x")}, {}, {},
         &expected::kBadMemberName, Text(100, L'n') + L"\u2026", true},
        // Both members named: which of them is wrong is for the group to say.
        {"two names that differ in case only", {patch, FileEntry("Readme.txt", "1"), FileEntry("README.TXT", "2")}, {},
         {}, &expected::kSameFileTwice, L"Readme.txt\r\nREADME.TXT", true},
        {"two non-ASCII names that differ in case only",
         {patch, Utf8Entry("\xC3\x84rger.txt", "1"), Utf8Entry("\xC3\xA4rger.txt", "2")}, {}, {},
         &expected::kSameFileTwice, L"\u00C4rger.txt\r\n\u00E4rger.txt", true},
        {"a trailing space Windows drops", {patch, FileEntry("a.txt ", "1"), FileEntry("a.txt", "2")}, {}, {},
         &expected::kSameFileTwice, L"a.txt \r\na.txt", true},
        {"a name both a file and a folder", {patch, FileEntry("data", "1"), FileEntry("data/text.ks", "2")}, {}, {},
         &expected::kNameClash, L"data\r\ndata/text.ks", true},
        {"a folder where the patch has a file", {patch}, {L"patch.xp3"}, {}, &expected::kFolderInTheWay, L"patch.xp3",
         false},
        {"a file where the patch has a folder", {patch, FolderEntry("data/"), FileEntry("data/text.ks", "x")}, {},
         {L"data"}, &expected::kFileInTheWay, L"data", false},
        {"a file where the patch has a folder it does not list", {patch, FileEntry("data/sub/text.ks", "x")}, {},
         {L"data"}, &expected::kFileInTheWay, L"data", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder(L"game");
        MakeGameFolder(folder);
        for (const wchar_t* name : c.gameFolders) ASSERT_TRUE(CreateDirectoryW((folder / name).c_str(), nullptr));
        for (const wchar_t* name : c.gameFiles) WriteTestFile(folder / name, "the game's own");
        WriteArchive(BuildZip(c.archive));
        const FolderSnapshot before = TakeSnapshot(folder.path());
        const ActionRun run = Press(安装汉化按钮, folder.path(), {IDYES, IDOK});
        ASSERT_EQ(run.boxes.size(), 2u);
        EXPECT_EQ(ToUtf8(run.boxes[1].title), expected::kFailedTitle);
        EXPECT_EQ(ToUtf8(run.boxes[1].text), Named(*c.message, c.memberName ? c.named : folder / c.named));
        EXPECT_TRUE(run.dialogStillOpen);
        EXPECT_EQ(ChangedSince(before, folder.path()), "");
    }
}

// Whole archives of a kind the installer does not take: the translation group has to
// repack them, and the message says so, never to download again.
TEST_F(FailureMessages, ArchivesOfAKindNotTakenAreTheGroupsToRepack) {
    const ZipEntry patch = FileEntry("patch.xp3", "translated scenario");
    ZipEntry encrypted = FileEntry("data/secret.ks", "x");
    encrypted.flags |= 0x0001;
    ZipEntry bzip2 = FileEntry("data/text.ks", "x");
    bzip2.method = 12;
    bzip2.storedBytes = "BZh91AY&SY";
    const std::string good = BuildZip({patch});
    struct Case {
        const char* name;
        std::string archive;
        std::string message;
    } cases[] = {
        {"a password", BuildZip({patch, encrypted}), Named(expected::kEncryptedMember, L"data/secret.ks")},
        {"bzip2", BuildZip({patch, bzip2}), Named(expected::kMethodNotRead, L"data/text.ks")},
        {"a self-extracting program in front", "MZ" + NoiseBytes(2000, 3) + good, expected::kDataInFront},
        {"no members", BuildZip({}), expected::kNoMembers},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder(L"game");
        MakeGameFolder(folder);
        WriteArchive(c.archive);
        const FolderSnapshot before = TakeSnapshot(folder.path());
        const ActionRun run = Press(安装汉化按钮, folder.path(), {IDYES, IDOK});
        ASSERT_EQ(run.boxes.size(), 2u);
        EXPECT_EQ(ToUtf8(run.boxes[1].title), expected::kFailedTitle);
        EXPECT_EQ(ToUtf8(run.boxes[1].text), c.message);
        EXPECT_TRUE(run.dialogStillOpen);
        EXPECT_EQ(DescribeDifferences(before, TakeSnapshot(folder.path())), "");
    }
}

// The real disk, but with the game's data folder on another volume, as a folder the player
// moved to another drive and linked back is (the Wine tests link to a real other volume).
class DataOnOtherDrive final : public ForwardingDisk {
public:
    explicit DataOnOtherDrive(Text data) : ForwardingDisk(Win32StagingDiskWithoutRetries()), data_(std::move(data)) {}
    bool OnSameVolume(const Text& folder, const Text& other) override { return OnIt(folder) == OnIt(other); }

private:
    bool OnIt(const Text& path) const { return IsInsideFolder(path, data_, true); }
    Text data_;
};

// A folder of the game on another drive, through the dialog: the install stages there and
// keeps the original it replaces there, the uninstall gives it back. Installed before the
// folder was moved, its original is kept on this drive, where no rename from the other
// reaches: the uninstall names the folder, and nothing changes.
TEST_F(FailureMessages, AFolderOnAnotherDriveIsInstalledThereOrNamed) {
    WriteArchive(BuildZip({FileEntry("patch.xp3", "translated scenario"), FolderEntry("data/"),
                           FileEntry("data/text.ks", "你好")}));
    ASSERT_TRUE(CreateDirectoryW((game / L"data").c_str(), nullptr));
    WriteTestFile(game / L"data\\text.ks", "the game's own");
    const FolderSnapshot original = TakeSnapshot(game.path());
    DataOnOtherDrive otherDrive(game / L"data");
    {
        const DiskForActions disk(&otherDrive);
        const ActionRun installed = Press(安装汉化按钮, game.path(), {IDYES, IDOK});
        ASSERT_EQ(installed.boxes.size(), 2u);
        EXPECT_EQ(ToUtf8(installed.boxes[1].title), "安装完成") << ToUtf8(installed.boxes[1].text);
        EXPECT_EQ(ReadTestFile(game / L"data\\text.ks"), "你好");
        EXPECT_NE(GetFileAttributesW((game / L"data\\~tvc~originals").c_str()), INVALID_FILE_ATTRIBUTES)
            << "the original kept on that drive";
        const ActionRun uninstalled = Press(卸载汉化按钮, game.path(), {IDYES, IDOK});
        ASSERT_EQ(uninstalled.boxes.size(), 2u);
        EXPECT_EQ(ToUtf8(uninstalled.boxes[1].title), "卸载完成") << ToUtf8(uninstalled.boxes[1].text);
        EXPECT_EQ(ChangedSince(original, game.path()), "");
    }
    const ActionRun installed = Press(安装汉化按钮, game.path(), {IDYES, IDOK});
    ASSERT_EQ(installed.boxes.size(), 2u);
    const FolderSnapshot before = TakeSnapshot(game.path());
    {
        const DiskForActions disk(&otherDrive);
        const ActionRun run = Press(卸载汉化按钮, game.path(), {IDYES, IDOK});
        ASSERT_EQ(run.boxes.size(), 2u);
        EXPECT_EQ(ToUtf8(run.boxes[1].text), Named(expected::kNotRemovedOtherDrive, game / L"data"));
        EXPECT_EQ(ChangedSince(before, game.path()), "");
    }
}

}  // namespace
