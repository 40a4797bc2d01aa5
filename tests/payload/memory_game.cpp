/*
 * Sets up two equal game folders on a memory disk, runs installs and uninstalls on them through
 * GameFolderWork, and compares the trees that result. One folder is installed into; the other,
 * `plain`, gets the archive unpacked directly and serves as the wanted result. ExtractPlain
 * therefore has to run before DifferencesFromPlain, which otherwise compares with an untouched
 * game. Each run makes a new GameFolderWork, so what carries over from one to the next is what
 * lies on the disk.
 */
#include "tests/payload/memory_game.h"

#include "payload/extract/archive_walk.h"
#include "tests/payload/recording.h"

namespace {
Text Printable(const Text& path) { return path.empty() ? L"(the folder)" : path; }
}  // namespace

// The read-only and the hidden file are there so that a lost attribute shows up in Differences.
void MakeGame(MemoryDisk& disk, const Text& folder) {
    disk.AddFolder(folder);
    disk.AddFile(folder + L"\\tovela.exe", "MZ game");
    disk.AddFile(folder + L"\\data.xp3", "original data");
    disk.AddFile(folder + L"\\patch.xp3", "old patch", kAttrReadOnly);
    disk.AddFolder(folder + L"\\data");
    disk.AddFile(folder + L"\\data\\readme.txt", "read me", kAttrHidden);
}

MemoryGame::MemoryGame(const std::vector<ZipEntry>& members) {
    disk.AddFolder(L"C:\\games");
    disk.AddFolder(L"C:\\setup");
    MakeGame(disk, game);
    MakeGame(disk, plain);
    WriteArchive(members);
}

void MemoryGame::WriteArchive(const std::vector<ZipEntry>& members) { disk.AddArchive(archive, BuildZip(members)); }

// The launcher is not taken from the archive; an install stages it separately. It is added by hand
// here, or each comparison would call it extra.
WalkResult MemoryGame::ExtractPlain() {
    RecordingSink sink;
    const WalkResult result = RunExtraction(disk, sink, archive, plain);
    disk.AddFile(plain + L"\\tovela_chs.exe", kLauncherBytes);
    return result;
}

namespace {
// Work goes on only while `problem` is empty, so the first failure skips the remaining steps and
// leads to the rollback. `through` is the disk that staging uses; a test can pass one that fails
// at a chosen call.
InstallRun Install(MemoryDisk& disk, StagingDisk& through, const Text& game, const Text& archive,
                   const Text& launcherName) {
    InstallRun run;
    GameFolderWork work(game, disk, through);
    run.opened = work.Open();
    // A problem at opening is reported in `opened` alone; nothing was begun, so there is nothing
    // to roll back.
    if (run.opened) return run;
    RecordingSink sink;
    const auto bytes = reinterpret_cast<const unsigned char*>(kLauncherBytes.data());
    const Text launcher = work.InFolder(launcherName);
    run.problem = work.BeginInstall();
    if (!run.problem) {
        run.problem = work.Extract(sink, archive);
        // Taken even when the extraction failed, so a test can see how far the walk came.
        run.walk = work.LastWalk();
        run.events = sink.events;
    }
    if (!run.problem) run.problem = work.StageFile(launcher, {bytes, kLauncherBytes.size()});
    if (!run.problem) run.problem = work.Commit({{launcher, kLauncherBytes.size()}});
    run.committed = !run.problem;
    if (run.problem) {
        // If the rollback fails too, its problem replaces the first one; after a rollback that
        // worked, the cause of the failed install stays.
        if (const Problem undo = work.Rollback()) run.problem = undo;
    }
    return run;
}

}  // namespace

InstallRun InstallOnce(MemoryDisk& disk, const Text& game, const Text& archive, const Text& launcherName) {
    return Install(disk, disk, game, archive, launcherName);
}

InstallRun InstallThrough(MemoryDisk& disk, StagingDisk& through, const Text& game, const Text& archive) {
    return Install(disk, through, game, archive, L"tovela_chs.exe");
}

UninstallRun UninstallOnce(MemoryDisk& disk, const Text& game) {
    UninstallRun run;
    GameFolderWork work(game, disk, disk);
    run.opened = work.Open();
    if (run.opened) return run;
    run.problem = work.Uninstall({work.InFolder(L"patch.xp3"), work.InFolder(L"tovela_chs.exe")}, kOriginalMark, run.kept);
    return run;
}

Problem OpenAgain(MemoryDisk& disk, const Text& game) {
    GameFolderWork work(game, disk, disk);
    return work.Open();
}

// A path can give several lines, one for each property that differs, and equal trees give "".
std::string Differences(const Tree& want, const Tree& got) {
    std::string lines;
    for (const auto& [path, entry] : want) {
        const auto found = got.find(path);
        if (found == got.end()) {
            lines += "missing: " + ToUtf8(Printable(path)) + "\n";
            continue;
        }
        const MemoryDisk::Entry& other = found->second;
        if (other.folder != entry.folder) lines += "kind: " + ToUtf8(Printable(path)) + "\n";
        if (other.bytes != entry.bytes) lines += "bytes: " + ToUtf8(Printable(path)) + "\n";
        if (other.attributes != entry.attributes) lines += "attributes: " + ToUtf8(Printable(path)) + "\n";
        if (other.lastWrite != entry.lastWrite) lines += "time: " + ToUtf8(Printable(path)) + "\n";
    }
    for (const auto& [path, entry] : got)
        if (!want.count(path)) lines += "extra: " + ToUtf8(Printable(path)) + "\n";
    return lines;
}

// Moves the installer's own entries out of `tree` and returns them. The record is matched only at
// the top, the originals at any depth: "movie\~tvc~originals\p1\o0" is taken, "data\~tvc~record"
// stays.
Tree TakeOwn(Tree& tree) {
    Tree own;
    for (auto entry = tree.begin(); entry != tree.end();) {
        // A folder on another drive keeps originals of its own.
        const bool originals = entry->first.starts_with(L"~tvc~originals") ||
                               entry->first.find(L"\\~tvc~originals") != Text::npos;
        if (entry->first.starts_with(L"~tvc~record") || originals) {
            // Copied before the erase, which ends the iterator's life; erase returns the next one,
            // so only the other branch steps forward.
            own.insert(*entry);
            entry = tree.erase(entry);
        } else {
            ++entry;
        }
    }
    return own;
}

std::string DifferencesFromPlain(const MemoryGame& game) {
    Tree want = game.disk.Tree(game.plain);
    Tree got = game.disk.Tree(game.game);
    // Only the removal from the tree matters here; the entries taken out are dropped.
    static_cast<void>(TakeOwn(want));
    static_cast<void>(TakeOwn(got));
    // Folder times and the launcher's time are set to zero on both sides, since the two folders
    // are filled by different routes. The times of all other files still count.
    for (Tree* side : {&want, &got})
        for (auto& [path, entry] : *side)
            if (entry.folder || path == L"tovela_chs.exe") entry.lastWrite = 0;
    return Differences(want, got);
}

// GoogleTest finds this by its name and argument type and uses it in failure messages; it has to
// stay in the namespace of Problem.
void PrintTo(const Problem& problem, std::ostream* out) {
    *out << "{cause " << static_cast<int>(problem.cause) << ", \"" << ToUtf8(problem.path) << "\"}";
}
