/*
 * Carries one whole install through on a folder, and builds and compares the folders the tests use
 * for it. InstallStaged takes a transaction through Begin, Extract, StageFile and Commit in that
 * order, and calls Rollback when Begin succeeded but no commit followed. MakeGame and PatchMembers
 * supply the game and the archive for it. DifferencesFromPlain compares two finished folders once
 * TakeOwn has removed the installer's own entries from both snapshots.
 */
#include "tests/payload/rollback_support.h"

#include <windows.h>

#include "payload/extract/archive_walk.h"
#include "payload/extract/win32_file_system.h"
#include "tests/payload/folder_snapshot.h"
#include "tests/payload/recording.h"
#include "tests/support/temp_folder.h"

// Where the build put it: the test programs run from copies of their own elsewhere.
Text VictimPath() { return TOVELA_ROLLBACK_VICTIM; }

StagedRun InstallStaged(const Text& archive, const Text& folder, StagingDisk& disk) {
    Win32FileSystem fs;
    return InstallStaged(archive, folder, disk, fs);
}

StagedRun InstallStaged(const Text& archive, const Text& folder, StagingDisk& disk, FileSystem& fs) {
    StagedRun run;
    InstallTransaction transaction(folder, fs, disk);
    // When Begin fails the defaults go back: result 0, nothing committed, and restored false
    // because no Rollback is called.
    if (!transaction.Begin()) return run;
    RecordingSink sink;
    const ExtractionReport extraction = transaction.Extract(sink, archive);
    run.result = static_cast<std::int32_t>(extraction.result);
    run.failure = extraction.failure;
    run.events = sink.events;
    // A result other than 1 skips the launcher and the commit and falls through to the rollback
    // below.
    if (run.result == 1) {
        const auto bytes = reinterpret_cast<const unsigned char*>(kLauncherBytes.data());
        run.launcherStaged = transaction.StageFile(folder + L"\\tovela_chs.exe", {bytes, kLauncherBytes.size()});
        if (run.launcherStaged) {
            run.failure = transaction.Commit().failure;
            run.committed = run.failure == InstallFailure::None;
        }
    }
    if (!run.committed) run.restored = transaction.Rollback();
    return run;
}

void MakeGame(const Text& folder) {
    CreateDirectoryW(folder.c_str(), nullptr);  // unless it is there already
    WriteTestFile(folder + L"\\tovela.exe", "MZ game");
    WriteTestFile(folder + L"\\data.xp3", "original data");
    WriteTestFile(folder + L"\\patch.xp3", "old patch");
    CreateDirectoryW((folder + L"\\data").c_str(), nullptr);
    WriteTestFile(folder + L"\\data\\readme.txt", "read me");
    // Creating an entry gives its parent folder a new time, so data is stamped once its file
    // exists, and the game folder itself last.
    for (const wchar_t* name : {L"tovela.exe", L"data.xp3", L"patch.xp3", L"data\\readme.txt", L"data"})
        SetOldTimes(folder + L"\\" + name);
    SetFileAttributesW((folder + L"\\patch.xp3").c_str(), FILE_ATTRIBUTE_READONLY);
    SetFileAttributesW((folder + L"\\data\\readme.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
    SetOldTimes(folder);
}

// Tests pick members by position (0, 4 and 7 are damaged, one is inserted at 5), so the order here
// matters.
std::vector<ZipEntry> PatchMembers() {
    std::vector<ZipEntry> members = {
        FileEntry("patch.xp3", "translated patch"),
        FolderEntry("data/"),
        FileEntry("data/readme.txt", "translated read me", 0),
        FolderEntry("data/scenario/"),
        FileEntry("data/scenario/first.ks", NoiseBytes(70'000, 1)),  // several pieces
        FileEntry("data/scenario/second.ks", "第二章"),
        FileEntry("汉化说明.txt", "说明"),
        FileEntry("zzz.dat", "last"),
    };
    members[0].externalAttributes = 0;  // marked read-only, as by some packers
    members[6].flags = 0x0800;           // a UTF-8 name
    return members;
}

FolderSnapshot TakeOwn(FolderSnapshot& snapshot) {
    FolderSnapshot own;
    for (auto entry = snapshot.begin(); entry != snapshot.end();) {
        if (entry->first.starts_with(L"~tvc~record") || entry->first.starts_with(L"~tvc~originals")) {
            // Copied before the erase, which invalidates this iterator and returns the next one.
            own.insert(*entry);
            entry = snapshot.erase(entry);
        } else {
            ++entry;
        }
    }
    return own;
}

std::string DifferencesFromPlain(const Text& plain, const Text& game) {
    FolderSnapshot want = TakeSnapshot(plain);
    FolderSnapshot got = TakeSnapshot(game);
    // The record and the kept originals tell of when each folder was made, not what it holds.
    static_cast<void>(TakeOwn(want));
    static_cast<void>(TakeOwn(got));
    for (FolderSnapshot* side : {&want, &got})
        for (auto& [path, entry] : *side)
            if (entry.folder || path == L"tovela_chs.exe") entry.lastWrite = 0;
    return DescribeDifferences(want, got);
}
