/*
 * Runs installs against a real folder and judges them by comparing snapshots of it. InstallStaged
 * takes one GameFolderWork through opening, beginning, extraction, staging the launcher and
 * commit, and rolls back a walk that did not get committed. RunVictim leaves the folder of a
 * killed installer behind, and Recover then settles it. The snapshot helpers take the installer's
 * own entries out first, so that a staged install can be held against a plain extraction.
 */
#include "tests/payload/rollback_support.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>

#include "payload/extract/archive_walk.h"
#include "payload/extract/win32_file_system.h"
#include "platform/handles.h"
#include "tests/payload/folder_snapshot.h"
#include "tests/payload/recording.h"
#include "tests/payload/windows_disk_rules.h"
#include "tests/support/temp_folder.h"

// Where the build put it: the test programs run from copies of their own elsewhere.
Text VictimPath() { return TOVELA_ROLLBACK_VICTIM; }

unsigned long RunVictim(const Text& mode, const Text& archive, const Text& game) {
    // The mode goes in unquoted, so "rename 4" reaches the victim as two arguments. "unused" fills
    // the place of the event name.
    Text command = L"\"" + VictimPath() + L"\" " + mode + L" unused \"" + archive + L"\" \"" + game + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer.
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
        return 0;
    const UniqueKernelHandle process(started.hProcess);
    const UniqueKernelHandle thread(started.hThread);
    // The exit code means something only once the process has ended; before that it reads as
    // STILL_ACTIVE (259).
    if (WaitForSingleObject(process.get(), 120'000) != WAIT_OBJECT_0) return 0;
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    return code;
}

StagingDisk& RetryingRealDisk() {
    // Built before the disk and so destroyed after it: the clock is there for as long as the disk.
    static SleepingClock clock;
    static const std::unique_ptr<StagingDisk> disk = Win32StagingDiskWithRetries(clock);
    return *disk;
}

StagedRun InstallStaged(const Text& archive, const Text& folder, StagingDisk& disk) {
    Win32FileSystem fs;
    return InstallStaged(archive, folder, disk, fs);
}

StagedRun InstallStaged(const Text& archive, const Text& folder, StagingDisk& disk, FileSystem& fs) {
    StagedRun run;
    GameFolderWork work(folder, fs, disk);
    Problem problem = work.Open();
    if (!problem) problem = work.BeginInstall();
    // Nothing was extracted yet, so no Rollback is called here and `restored` stays false.
    if (problem) {
        run.failure = problem.cause;
        run.path = problem.path;
        return run;
    }
    RecordingSink sink;
    problem = work.Extract(sink, archive);
    // Taken before the problem is looked at, so a failed walk also reports its result and events.
    run.result = static_cast<std::int32_t>(work.LastWalk());
    run.events = sink.events;
    if (!problem) {
        const auto bytes = reinterpret_cast<const unsigned char*>(kLauncherBytes.data());
        const Text launcher = work.InFolder(L"tovela_chs.exe");
        // The launcher joins the members' transaction: if staging it fails, the commit is skipped
        // and everything is undone together.
        problem = work.StageFile(launcher, {bytes, kLauncherBytes.size()});
        run.launcherStaged = !problem;
        if (run.launcherStaged) problem = work.Commit({{launcher, kLauncherBytes.size()}});
        run.committed = !problem;
    }
    run.failure = problem.cause;
    run.path = problem.path;
    // Rollback stands first, so it runs even when the commit has already reported NotRestored;
    // that cause still keeps `restored` false.
    if (!run.committed) run.restored = !work.Rollback() && problem.cause != Cause::NotRestored;
    return run;
}

Recovery Recover(const Text& folder, StagingDisk& disk) {
    Recovery done = Recovery::NothingToDo;
    Text full;
    Win32FileSystem files;
    if (!files.FullPath(folder, full)) full = folder;
    const Problem problem = RecoverInterruptedTransaction(disk, full, done);
    // ADD_FAILURE does not end the test, so the caller still gets `done`.
    if (problem && problem.cause != Cause::NewerInstaller)
        ADD_FAILURE() << "the recovery stopped: cause " << static_cast<int>(problem.cause) << " at " << ToUtf8(problem.path);
    return done;
}

Text WriteArchive(const TempFolder& at, const std::vector<ZipEntry>& members, const wchar_t* name) {
    const Text path = at / name;
    WriteTestFile(path, BuildZip(members));
    return path;
}

GameAndTwin::GameAndTwin(const wchar_t* name, const std::vector<ZipEntry>& members, const wchar_t* gameName)
    : work(name), archive(WriteArchive(work, members)), plain(work / L"plain"), game(work / gameName) {
    MakeGame(plain);
    MakeGame(game);
    before = TakeSnapshot(game);
}

std::string GameAndTwin::ChangedSinceMade() const { return ChangedSince(before, game); }

void MakeGame(const Text& folder) {
    CreateDirectoryW(folder.c_str(), nullptr);  // unless it is there already
    WriteTestFile(folder + L"\\tovela.exe", "MZ game");
    WriteTestFile(folder + L"\\data.xp3", "original data");
    WriteTestFile(folder + L"\\patch.xp3", "old patch");
    CreateDirectoryW((folder + L"\\data").c_str(), nullptr);
    WriteTestFile(folder + L"\\data\\readme.txt", "read me");
    // Writing into a folder renews its time, so data comes after its readme.txt, and the game
    // folder itself last of all.
    for (const wchar_t* name : {L"tovela.exe", L"data.xp3", L"patch.xp3", L"data\\readme.txt", L"data"})
        SetOldTimes(folder + L"\\" + name);
    // Set after the contents, since a read-only file cannot be opened for writing.
    SetFileAttributesW((folder + L"\\patch.xp3").c_str(), FILE_ATTRIBUTE_READONLY);
    SetFileAttributesW((folder + L"\\data\\readme.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
    SetOldTimes(folder);
}

FolderSnapshot TakeOwn(FolderSnapshot& snapshot) {
    FolderSnapshot own;
    for (auto entry = snapshot.begin(); entry != snapshot.end();) {
        // A folder on another drive keeps originals of its own.
        const bool originals = entry->first.starts_with(L"~tvc~originals") ||
                               entry->first.find(L"\\~tvc~originals") != Text::npos;
        // The record counts only at the top level, the originals at any depth:
        // "data\~tvc~originals\b0" is taken, "data\x~tvc~originals" stays.
        if (entry->first.starts_with(L"~tvc~record") || originals) {
            // Copied before the erase, which invalidates the iterator and returns the next one.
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
    // Zeroed on both sides, these times cannot differ; other files keep theirs.
    for (FolderSnapshot* side : {&want, &got})
        for (auto& [path, entry] : *side)
            if (entry.folder || path == L"tovela_chs.exe") entry.lastWrite = 0;
    return DescribeDifferences(want, got);
}

Text SmallDiskRoot() {
    const char* disk = std::getenv("TOVELA_SMALL_DISK");
    if (!disk) return L"";
    // Wine shows the Linux root as Z:, so "/build/small" becomes "Z:\build\small".
    Text root = L"Z:" + FromUtf8(disk);
    for (wchar_t& c : root)
        if (c == L'/') c = L'\\';
    // Without the "mounted" entry the variable alone does not count, and the caller gets "".
    return PathExists(root + L"\\mounted") ? root : Text();
}
