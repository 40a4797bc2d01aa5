// The cost of staging and rollback on a successful install: the same archive extracted
// plainly and through an install transaction (staged, then committed), alternately.
// For the staged runs it also shows where the time goes (begin, extraction, commit) and
// how often the disk is asked for each kind of thing, and for how long.
//   rollback_bench ARCHIVE WORK_FOLDER RUNS [probe | over | second | record]
// With "over", every run installs over a folder that already holds the archive's files,
// which no install made: then every file is a replacement, its original kept.
// With "second", every run installs over an install of the same archive, as a second
// install of the patch does.
// With "record", what the install record costs: an install over a folder that holds
// every file but no record (every original is kept), one over that install (nothing
// more is kept), and the uninstalls of an install over game files; a first install into
// an empty folder against a second over it, and the uninstall of both.
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cwchar>
#include <vector>

#include "payload/extract/archive_walk.h"
#include "payload/extract/win32_file_system.h"
#include "payload/install/game_folder_work.h"
#include "payload/install/win32_disk.h"
#include "tests/payload/rollback_support.h"
#include "tests/support/temp_folder.h"

namespace {

// Answers Continue whatever it is told, so the sink never cuts a timed walk short and adds next to
// nothing to its time.
class QuietSink final : public ProgressSink {
public:
    SinkReply Report(std::int32_t) override { return SinkReply::Continue; }
};

// Turns the performance counter into seconds by dividing ticks by ticks per second: 25,000,000
// ticks at 10,000,000 a second give 2.5. The starting point is arbitrary, so a single value means
// nothing and callers subtract two of them.
double Now() {
    LARGE_INTEGER t, f;
    QueryPerformanceCounter(&t);
    QueryPerformanceFrequency(&f);
    return static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

// Unscoped, so that a value serves directly as an index into the tally's arrays and kCallNames.
// kCallKinds must stay last, as it is the number of kinds and sizes those arrays.
enum Call { kRename, kRemoveFile, kRemoveFolder, kIsFile, kIsFolder, kCheck, kFolderTime, kSetFolderTime, kList,
            kListEntries, kCreateJournal, kRead, kAppend, kFlush, kCreateFolder, kState, kCrc, kCallKinds };
// Matched to Call by position alone: a new kind needs its name at the same place here. A name left
// out at the end would still compile and leave a null pointer for PrintTally.
constexpr const char* kCallNames[kCallKinds] = {"rename",     "remove file", "remove folder", "is file",
                                               "is folder",  "replaceable", "folder time",   "set folder time",
                                               "list",       "list entries", "new journal", "read whole",    "journal write",
                                               "flush",      "new folder",  "file state",    "file crc"};

// Starts at zero and holds plain arrays, so copying it takes a snapshot. The main loop relies on
// this to split one running total into phases.
struct Tally {
    std::array<long, kCallKinds> count{};
    std::array<double, kCallKinds> seconds{};
};

// Passes every call on to the real disk, counting and timing it.
class CountingDisk final : public StagingDisk {
public:
    // Keeps a reference and does not own the disk, so the inner disk must outlive this one.
    explicit CountingDisk(StagingDisk& inner) : inner_(inner) {}
    Tally tally;

    // Runs the call, then books its elapsed time and one count under the given kind, and hands the
    // result through. The result is stored in a variable first, so f has to return a value. The
    // tally is updated without a lock, so calls through this disk must not overlap.
    template <typename F>
    auto Timed(Call call, F&& f) {
        const double start = Now();
        auto result = f();
        tally.seconds[call] += Now() - start;
        ++tally.count[call];
        return result;
    }

    std::unique_ptr<HeldClaim> ClaimFolder(const Text& folder) override { return inner_.ClaimFolder(folder); }
    DiskError ProbeNewFile(const Text& path) override { return inner_.ProbeNewFile(path); }
    DiskError Rename(const Text& from, const Text& to) override {
        return Timed(kRename, [&] { return inner_.Rename(from, to); });
    }
    bool RemoveFile(const Text& path) override { return Timed(kRemoveFile, [&] { return inner_.RemoveFile(path); }); }
    bool RemoveFiles(const std::vector<Text>& paths) override {
        tally.count[kRemoveFile] += static_cast<long>(paths.size()) - 1;
        return Timed(kRemoveFile, [&] { return inner_.RemoveFiles(paths); });
    }
    bool RemoveFolder(const Text& path) override {
        return Timed(kRemoveFolder, [&] { return inner_.RemoveFolder(path); });
    }
    bool IsFile(const Text& path) override { return Timed(kIsFile, [&] { return inner_.IsFile(path); }); }
    bool IsFolder(const Text& path) override { return Timed(kIsFolder, [&] { return inner_.IsFolder(path); }); }
    DiskError CheckReplaceable(const Text& path) override {
        return Timed(kCheck, [&] { return inner_.CheckReplaceable(path); });
    }
    std::optional<FileTime> FolderWriteTime(const Text& path) override {
        return Timed(kFolderTime, [&] { return inner_.FolderWriteTime(path); });
    }
    void SetFolderWriteTime(const Text& path, FileTime time) override {
        Timed(kSetFolderTime, [&] {
            inner_.SetFolderWriteTime(path, time);
            return 0;
        });
    }
    std::vector<Text> List(const Text& folder) override { return Timed(kList, [&] { return inner_.List(folder); }); }
    std::vector<ListedEntry> ListEntries(const Text& folder) override {
        return Timed(kListEntries, [&] { return inner_.ListEntries(folder); });
    }
    std::unique_ptr<JournalFile> CreateJournal(const Text& path) override {
        auto journal = Timed(kCreateJournal, [&] { return inner_.CreateJournal(path); });
        if (!journal) return nullptr;
        return std::make_unique<CountingJournal>(std::move(journal), *this);
    }
    std::optional<std::string> ReadWhole(const Text& path) override {
        return Timed(kRead, [&] { return inner_.ReadWhole(path); });
    }
    DiskError FlushFile(const Text& path) override { return Timed(kFlush, [&] { return inner_.FlushFile(path); }); }
    // As one call, so that the real disk flushes them side by side.
    DiskError FlushFiles(const std::vector<Text>& paths) override {
        return Timed(kFlush, [&] { return inner_.FlushFiles(paths); });
    }
    bool CreateFolder(const Text& path) override {
        return Timed(kCreateFolder, [&] { return inner_.CreateFolder(path); });
    }
    std::optional<FileState> StateOf(const Text& path) override {
        return Timed(kState, [&] { return inner_.StateOf(path); });
    }
    std::optional<std::uint32_t> Crc32Of(const Text& path) override {
        return Timed(kCrc, [&] { return inner_.Crc32Of(path); });
    }
    // As one call, so that the real disk reads them side by side.
    std::vector<std::optional<std::uint32_t>> Crc32OfEach(const std::vector<Text>& paths) override {
        tally.count[kCrc] += static_cast<long>(paths.size()) - 1;
        return Timed(kCrc, [&] { return inner_.Crc32OfEach(paths); });
    }

private:
    // Books appends in the tally of the disk that made it. It owns the real journal but only
    // refers to the disk, so the disk must outlive the journals it hands out.
    class CountingJournal final : public JournalFile {
    public:
        CountingJournal(std::unique_ptr<JournalFile> inner, CountingDisk& disk)
            : inner_(std::move(inner)), disk_(disk) {}
        bool Append(std::string_view bytes) override {
            return disk_.Timed(kAppend, [&] { return inner_->Append(bytes); });
        }

    private:
        std::unique_ptr<JournalFile> inner_;
        CountingDisk& disk_;
    };

    StagingDisk& inner_;
};

// Kinds that were not called in the phase are left out, which keeps the table to what the phase
// really used.
void PrintTally(const char* phase, const Tally& tally) {
    for (int call = 0; call < kCallKinds; ++call) {
        if (tally.count[call] == 0) continue;
        std::printf("    %-10s %-16s %6ld calls %8.3f s\n", phase, kCallNames[call], tally.count[call],
                    tally.seconds[call]);
    }
}

// Takes its own copy to sort, so the caller's list keeps its run order. With an even number of
// values it gives the upper of the middle two: for 1, 2, 3, 4 the index is 2 and the result 3. The
// list must hold at least one value.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Seconds of one install into `target` as it is; negative when it failed.
double TimedInstall(const Text& archive, const Text& target) {
    const double start = Now();
    QuietSink sink;
    Win32FileSystem fs;
    GameFolderWork work(target, fs, RetryingRealDisk());
    const bool ok = !work.Open() && !work.BeginInstall() && !work.Extract(sink, archive) && !work.Commit();
    return ok ? Now() - start : -1;
}

double TimedUninstall(const Text& target) {
    const double start = Now();
    Win32FileSystem fs;
    GameFolderWork work(target, fs, RetryingRealDisk());
    UninstallKept kept;
    const bool ok = !work.Open() && work.Recorded() && !work.Uninstall({}, L" (original)", kept);
    return ok ? Now() - start : -1;
}

int RecordCosts(const Text& archive, const Text& target, int runs) {
    std::vector<double> keeping, overInstall, restoring, firsts, seconds, removing, secondRatios;
    for (int run = 0; run < runs; ++run) {
        RemoveTree(target);
        CreateDirectoryW(target.c_str(), nullptr);
        Win32FileSystem fs;
        QuietSink sink;
        if (RunExtraction(fs, sink, archive, target) != WalkResult::Finished) return std::printf("run %d: the plain extraction failed\n", run), 1;
        const double kept = TimedInstall(archive, target);
        const double again = TimedInstall(archive, target);
        const double restored = TimedUninstall(target);
        RemoveTree(target);
        CreateDirectoryW(target.c_str(), nullptr);
        const double fresh = TimedInstall(archive, target);
        const double second = TimedInstall(archive, target);
        const double removed = TimedUninstall(target);
        if (kept < 0 || again < 0 || restored < 0 || fresh < 0 || second < 0 || removed < 0)
            return std::printf("run %d failed\n", run), 1;
        std::printf("run %d: over unrecorded files %.3f s, over that install %.3f s, uninstalls %.3f s; "
                    "into an empty folder %.3f s, again over it %.3f s, uninstall %.3f s\n",
                    run, kept, again, restored, fresh, second, removed);
        keeping.push_back(kept);
        overInstall.push_back(again);
        restoring.push_back(restored);
        firsts.push_back(fresh);
        seconds.push_back(second);
        secondRatios.push_back(second / fresh);
        removing.push_back(removed);
    }
    RemoveTree(target);
    const double k = Median(keeping), o = Median(overInstall);
    std::printf("record: install over every file, each original kept aside: median %.3f s\n"
                "record: install over the first install, nothing more kept:   median %.3f s\n"
                "record: keeping the originals costs %+.3f s (%+.1f %%)\n"
                "record: uninstall, every original put back:                   median %.3f s\n"
                "record: first install into an empty folder:                   median %.3f s\n"
                "record: second install over it:                               median %.3f s\n"
                "record: second / first: %.3f (median of the runs' own %.3f; target <= 0.15)\n"
                "record: uninstall of those installs:                          median %.3f s\n",
                k, o, k - o, 100.0 * (k - o) / o, Median(restoring), Median(firsts), Median(seconds),
                Median(seconds) / Median(firsts), Median(secondRatios), Median(removing));
    return 0;
}
// What the game's updater does to an install of the many-member archive: 20 of its
// 2,000 scripts rewritten (one with its size and time kept) and 10 deleted.
bool Damage(const Text& target) {
    for (int folder = 0; folder < 20; ++folder) {
        wchar_t name[64];
        std::swprintf(name, 64, L"\\text%02d\\line050.ks", folder);
        const Text path = target + name;
        WIN32_FILE_ATTRIBUTE_DATA before{};
        if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &before)) return false;
        // The first keeps its size: only its bytes tell it from the patch's.
        const DWORD size = folder == 0 ? before.nFileSizeLow : 777;
        std::vector<char> bytes(size, 'u');
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        DWORD written = 0;
        const bool ok = WriteFile(file, bytes.data(), size, &written, nullptr) && written == size &&
                        (folder != 0 || SetFileTime(file, nullptr, nullptr, &before.ftLastWriteTime));
        CloseHandle(file);
        if (!ok) return false;
    }
    for (int folder = 0; folder < 10; ++folder) {
        wchar_t name[64];
        std::swprintf(name, 64, L"\\text%02d\\line099.ks", folder);
        if (!DeleteFileW((target + name).c_str())) return false;
    }
    return true;
}

// An install against installs over it: the same archive again, a repair after the game's
// updater, an upgrade to the next version; each against the first in the same run.
int ReinstallCosts(const Text& archive, const Text& upgrade, const Text& target, int runs) {
    std::vector<double> again, repair, upgraded;
    for (int run = 0; run < runs; ++run) {
        RemoveTree(target);
        CreateDirectoryW(target.c_str(), nullptr);
        const double first = TimedInstall(archive, target);
        const double same = TimedInstall(archive, target);
        if (first < 0 || same < 0 || !Damage(target)) return std::printf("run %d failed before the repair\n", run), 1;
        const double repaired = TimedInstall(archive, target);
        const double next = TimedInstall(upgrade, target);
        if (repaired < 0 || next < 0) return std::printf("run %d failed\n", run), 1;
        std::printf("run %d: first %.3f s, again %.3f s, repair %.3f s, upgrade %.3f s\n", run, first, same, repaired,
                    next);
        again.push_back(same / first);
        repair.push_back(repaired / first);
        upgraded.push_back(next / first);
    }
    RemoveTree(target);
    std::printf("reinstall: the same archive again / first:           %.3f (target <= 0.15)\n"
                "reinstall: a repair of 30 members of 2,000 / first:  %.3f (target <= 0.25)\n"
                "reinstall: an upgrade (5 %% changed, 10 gone, 10 new) / first: %.3f (target <= 0.30)\n",
                Median(again), Median(repair), Median(upgraded));
    return 0;
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: rollback_bench ARCHIVE WORK_FOLDER RUNS [probe | over | second | record | "
                             "reinstall UPGRADE_ARCHIVE]\n");
        return 2;
    }
    const Text archive = argv[1];
    const Text target = Text(argv[2]) + L"\\out";
    const int runs = _wtoi(argv[3]);
    if (argc > 4 && Text(argv[4]) == L"record") return RecordCosts(archive, target, runs);
    if (argc > 5 && Text(argv[4]) == L"reinstall") return ReinstallCosts(archive, argv[5], target, runs);
    const bool probe = argc > 4 && Text(argv[4]) == L"probe";
    const bool over = argc > 4 && Text(argv[4]) == L"over";
    const bool second = argc > 4 && Text(argv[4]) == L"second";
    std::vector<double> plain, staged, begins, extractions, commits, flushes;
    for (int run = 0; run < runs; ++run) {
        for (const bool staging : {false, true}) {
            RemoveTree(target);
            CreateDirectoryW(target.c_str(), nullptr);
            Win32FileSystem fs;
            QuietSink sink;
            if (over && RunExtraction(fs, sink, archive, target) != WalkResult::Finished) {
                std::printf("run %d: the first extraction failed\n", run);
                return 1;
            }
            if (second && TimedInstall(archive, target) < 0) {
                std::printf("run %d: the first install failed\n", run);
                return 1;
            }
            const double start = Now();
            bool ok = false;
            if (staging) {
                CountingDisk disk(RetryingRealDisk());
                GameFolderWork work(target, fs, disk);
                ok = !work.Open() && !work.BeginInstall();
                const double begun = Now();
                const Tally atBegin = disk.tally;
                ok = ok && !work.Extract(sink, archive);
                const double extracted = Now();
                const Tally atExtracted = disk.tally;
                ok = ok && !work.Commit();
                const double committed = Now();
                begins.push_back(begun - start);
                extractions.push_back(extracted - begun);
                commits.push_back(committed - extracted);
                std::printf("  begin %.3f s, extraction %.3f s, commit %.3f s\n", begun - start, extracted - begun,
                            committed - extracted);
                Tally during = atExtracted, after = disk.tally;
                for (int call = 0; call < kCallKinds; ++call) {
                    during.count[call] -= atBegin.count[call];
                    during.seconds[call] -= atBegin.seconds[call];
                    after.count[call] -= atExtracted.count[call];
                    after.seconds[call] -= atExtracted.seconds[call];
                }
                flushes.push_back(after.seconds[kFlush]);
                if (run == 0) {
                    PrintTally("begin", atBegin);
                    PrintTally("extraction", during);
                    PrintTally("commit", after);
                }
            } else {
                ok = RunExtraction(fs, sink, archive, target) == WalkResult::Finished;
            }
            const double seconds = Now() - start;
            if (!staging && ok && probe) {
                // What one flushed line would cost right after the plain extraction (not counted;
                // it drains what the plain run left for the disk, so only on request).
                const double probeStart = Now();
                auto journal = RetryingRealDisk().CreateJournal(target + L"\\probe");
                const bool flushed = journal && journal->Append("probe\n");
                journal.reset();
                DeleteFileW((target + L"\\probe").c_str());
                std::printf("  one flushed line after it: %.3f s%s\n", Now() - probeStart, flushed ? "" : " (failed)");
            }
            if (!ok) {
                std::printf("run %d failed (%s)\n", run, staging ? "staged" : "plain");
                return 1;
            }
            (staging ? staged : plain).push_back(seconds);
            std::printf("run %d %s %.3f s\n", run, staging ? "staged" : "plain ", seconds);
        }
    }
    RemoveTree(target);
    const double p = Median(plain), s = Median(staged);
    std::printf("median plain  %.3f s\nmedian staged %.3f s (begin %.3f, extraction %.3f, commit %.3f)\n"
                "staged / plain %.3f (target <= 1.05)\n",
                p, s, Median(begins), Median(extractions), Median(commits), s / p);
    // Before the originals go, the files that replace them are flushed to the disk.
    std::printf("median flush  %.3f s of the commit (%.1f%% of the staged install)\n", Median(flushes),
                100.0 * Median(flushes) / s);
    return 0;
}
