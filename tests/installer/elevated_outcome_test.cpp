// How the first run judges an elevated run's end: done only when the exit code and the
// game folder both say so, on a disk in memory.
#include <gtest/gtest.h>

#include <map>

#include "actions/elevated_outcome.h"
#include "payload/extract/reserved_names.h"
#include "payload/install/install_record.h"
#include "payload/install/memory_disk.h"

namespace {

// MemoryDisk is given the parent folder first and this one second, so a changed path needs the
// same change in FewFiles::Made.
const Text kGame = L"C:\\Program Files (x86)\\Tovela";

// The game folder, on a disk in memory.
struct FewFiles {
    MemoryDisk disk;
    // Full path to bytes. A test fills this before it calls Made, as entries added later do not
    // reach the disk.
    std::map<Text, std::string> files;
    // Adds the folders from the outside in and the files last. The reference is to the member
    // disk, so it is good only as long as this object lives.
    MemoryDisk& Made() {
        disk.AddFolder(L"C:\\Program Files (x86)");
        disk.AddFolder(kGame);
        for (const auto& [path, bytes] : files) disk.AddFile(path, bytes);
        return disk;
    }
};

// Size and checksum that the record's launcher entry is held against. The rows change one of the
// two at a time, so each is shown to count by itself.
const WrittenLauncher kLauncher{4096, 0x1234abcd};

// Goes through FormatRecord rather than a literal, so the text is in the form the program itself
// writes. The patch.xp3 entry stays the same; only the launcher's size and checksum vary.
std::string RecordWithLauncher(std::uint64_t size, std::uint32_t crc) {
    InstallRecord record;
    record.SetFile({L"patch.xp3", 100, 1, 0x11, std::nullopt});
    record.SetFile({L"tovela_chs.exe", size, 1, crc, std::nullopt});
    return FormatRecord(record);
}

// The exit code and the folder are crossed. With kDone, a record of 4096 and 0x99 against
// kLauncher's 0x1234abcd gives NothingLeft, and a journal gives Unfinished even beside a matching
// record. kFailed gives Told although a journal is there, so a failure already told to the player
// is not reported a second time as an unfinished run.
TEST(ElevatedEnd, AnInstallIsDoneOnlyWhenItsCodeAndItsFolderSaySo) {
    struct Case {
        const char* what;
        unsigned long exitCode;
        bool journal;
        // No value means no record file at all, while the damaged case is a file whose text breaks
        // off. Both must end as NothingLeft here.
        std::optional<std::string> record;
        ElevatedEnd expected;
    } cases[] = {
        {"done", elevated_exit::kDone, false, RecordWithLauncher(4096, 0x1234abcd), ElevatedEnd::Done},
        {"done, the record's launcher another build's", elevated_exit::kDone, false,
         RecordWithLauncher(4096, 0x99), ElevatedEnd::NothingLeft},
        {"done, the launcher of another size", elevated_exit::kDone, false, RecordWithLauncher(10, 0x1234abcd),
         ElevatedEnd::NothingLeft},
        {"done, but no record", elevated_exit::kDone, false, std::nullopt, ElevatedEnd::NothingLeft},
        {"done, but a damaged record", elevated_exit::kDone, false, std::string("tovela-chs-record 1\nF 1"),
         ElevatedEnd::NothingLeft},
        {"done, but a journal left", elevated_exit::kDone, true, RecordWithLauncher(4096, 0x1234abcd),
         ElevatedEnd::Unfinished},
        {"a plain 0 (a start window closed)", 0, false, RecordWithLauncher(4096, 0x1234abcd),
         ElevatedEnd::NothingLeft},
        {"killed half way", 1, true, std::nullopt, ElevatedEnd::Unfinished},
        {"crashed", 0xC0000005, false, std::nullopt, ElevatedEnd::NothingLeft},
        {"the hand-over unread", elevated_exit::kUnreadHandOver, false, std::nullopt, ElevatedEnd::NothingLeft},
        {"failed and told", elevated_exit::kFailed, true, std::nullopt, ElevatedEnd::Told},
        {"busy and told", elevated_exit::kBusy, false, std::nullopt, ElevatedEnd::Told},
    };
    for (const Case& c : cases) {
        // A fresh disk for each row, so that no journal or record from the row before can decide
        // this one.
        FewFiles disk;
        if (c.journal) disk.files[JournalPath(kGame)] = "tovela-chs-journal 1\n";
        if (c.record) disk.files[RecordPath(kGame)] = *c.record;
        // The disk is read once into `after`; the judgement then works from that and the exit code
        // alone.
        const FolderAfterElevatedRun after =
            ReadFolderAfterElevatedRun(disk.Made(), HandedOverAction::Install, kGame, kLauncher);
        EXPECT_EQ(JudgeElevatedEnd(c.exitCode, after), c.expected) << c.what;
    }
}

// The folder's evidence is turned round from the install: the intact record that proved an install
// done now shows that the uninstall did not happen. A damaged record does not count against it,
// but a launcher file does.
TEST(ElevatedEnd, AnUninstallIsDoneOnlyWhenNoRecordNorLauncherIsLeft) {
    struct Case {
        const char* what;
        unsigned long exitCode;
        bool journal;
        std::optional<std::string> record;
        // The launcher file on the disk, apart from the launcher's entry in the record: the second
        // row has the entry without the file.
        bool launcher;
        ElevatedEnd expected;
    } cases[] = {
        {"done", elevated_exit::kDone, false, std::nullopt, false, ElevatedEnd::Done},
        {"done, but the record is there", elevated_exit::kDone, false, RecordWithLauncher(4096, 0x1234abcd), false,
         ElevatedEnd::NothingLeft},
        // The uninstall went without a record it could not read, and left it.
        {"done, a damaged record left", elevated_exit::kDone, false, std::string("tovela-chs-record 1\nF 1"), false,
         ElevatedEnd::Done},
        {"done, but the launcher is there", elevated_exit::kDone, false, std::nullopt, true, ElevatedEnd::NothingLeft},
        {"killed half way", 1, true, RecordWithLauncher(4096, 0x1234abcd), false, ElevatedEnd::Unfinished},
        {"a plain 0", 0, false, std::nullopt, false, ElevatedEnd::NothingLeft},
        {"failed and told", elevated_exit::kFailed, false, RecordWithLauncher(4096, 0x1234abcd), true,
         ElevatedEnd::Told},
    };
    for (const Case& c : cases) {
        FewFiles disk;
        if (c.journal) disk.files[JournalPath(kGame)] = "tovela-chs-journal 1\n";
        if (c.record) disk.files[RecordPath(kGame)] = *c.record;
        // Two bytes, far from kLauncher's 4096, and still NothingLeft is expected: after an
        // uninstall it matters that the file is there, not what it holds.
        if (c.launcher) disk.files[kGame + L"\\tovela_chs.exe"] = "MZ";
        const FolderAfterElevatedRun after =
            ReadFolderAfterElevatedRun(disk.Made(), HandedOverAction::Uninstall, kGame, kLauncher);
        EXPECT_EQ(JudgeElevatedEnd(c.exitCode, after), c.expected) << c.what;
    }
}

// The tables above use 0 for a closed start window and 1 for a killed run. If kDone were either,
// such an end could pass for a finished one whenever the folder happened to look right.
TEST(ElevatedEnd, DoneHasACodeNoOrdinaryEndGives) {
    EXPECT_NE(elevated_exit::kDone, 0);
    EXPECT_NE(elevated_exit::kDone, 1);
    for (const int told : {elevated_exit::kFailed, elevated_exit::kBusy, elevated_exit::kUnreadHandOver})
        EXPECT_NE(told, elevated_exit::kDone);
}

}  // namespace
