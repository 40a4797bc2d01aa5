/*
 * Removes an install from the game folder by planning every rename first, journaling the plan, and
 * only then moving files. LoadRecord reads what the installs noted; Run resolves the folder
 * itself, so without a loaded record it handles just the paths it is given. MakePlan turns both
 * sources into ordered steps, folders to remove once empty and folder times to set, without
 * touching the disk. Run then checks every file, writes the journal, renames, and hands the rest
 * to FinishFromJournal. Until the journal says the renames are done, a failure goes through
 * RecoverInterruptedTransaction.
 */
#include "payload/install/uninstall_transaction.h"

#include <algorithm>
#include <set>

#include "payload/extract/paths.h"
#include "payload/extract/reserved_names.h"
#include "payload/extract/win32_file_system.h"
#include "payload/install/folder_times.h"
#include "payload/install/journal.h"
#include "payload/install/recovery.h"

// The order of `steps` counts: a file moves aside before its original is renamed into the same
// path. `emptied` is in order too, with inner folders ahead of those that hold them.
struct UninstallTransaction::Plan {
    std::vector<RemovalStep> steps;
    std::vector<Text> emptied;
    std::vector<std::pair<Text, FileTime>> finalTimes;
    std::set<Text> taken;  // keys of the names chosen beside changed files
};

namespace {
UninstallStatus StatusFor(DiskError error) {
    return error == DiskError::InUse ? UninstallStatus::FileInUse : UninstallStatus::NotWritable;
}
}  // namespace

// `files_` is bound to what `ownFiles_` points at, so `ownFiles_` must stay declared before it in
// the class.
UninstallTransaction::UninstallTransaction(Text gameFolder)
    : givenFolder_(std::move(gameFolder)),
      ownFiles_(std::make_unique<Win32FileSystem>()),
      files_(*ownFiles_),
      disk_(Win32StagingDisk()) {}

UninstallTransaction::UninstallTransaction(Text gameFolder, FileSystem& files, StagingDisk& disk)
    : givenFolder_(std::move(gameFolder)), files_(files), disk_(disk) {}

UninstallTransaction::~UninstallTransaction() = default;

// Resolves once and keeps the result, so LoadRecord and Run can both call it. An empty folder name
// fails.
bool UninstallTransaction::ResolveGame() {
    return !fullFolder_.empty() || (!givenFolder_.empty() && files_.FullPath(givenFolder_, fullFolder_));
}

bool UninstallTransaction::LoadRecord() {
    record_.reset();
    if (!ResolveGame()) return false;
    const Text path = RecordPath(fullFolder_);
    if (!disk_.IsFile(path)) return false;
    if (const auto bytes = disk_.ReadWhole(path)) record_ = ParseRecord(*bytes);
    return record_.has_value();
}

// Size and time are compared first because the CRC has to read the whole file. A file that cannot
// be read counts as changed, and so is kept.
bool UninstallTransaction::StillAsInstalled(const Text& full, const RecordedFile& file) {
    const auto state = disk_.StateOf(full);
    if (!state || state->size != file.size || state->lastWrite != file.lastWrite) return false;
    const auto crc = disk_.Crc32Of(full);
    return crc && *crc == file.crc;
}

// With the mark " (original)", `C:\Game\a.pak` gives `a (original).pak`, then `a (original) 2.pak`
// if that is taken. A dot in a folder's name, or one that starts the file name as in `.cfg`,
// begins no extension. `plan.taken` holds names already promised in this plan, which the disk
// cannot show yet.
Text UninstallTransaction::FreeNameBeside(const Text& full, const Text& mark, Plan& plan) {
    const std::size_t slash = full.find_last_of(L'\\');
    const std::size_t dot = full.find_last_of(L'.');
    const bool hasExtension = dot != Text::npos && (slash == Text::npos || dot > slash + 1);
    const Text stem = hasExtension ? full.substr(0, dot) : full;
    const Text extension = hasExtension ? full.substr(dot) : Text();
    for (int n = 1;; ++n) {
        const Text name = stem + mark + (n > 1 ? L" " + std::to_wstring(n) : Text()) + extension;
        if (!disk_.IsFile(name) && !disk_.IsFolder(name) && plan.taken.insert(PathKey(name)).second) return name;
    }
}

UninstallTransaction::Plan UninstallTransaction::MakePlan(const std::vector<Text>& always, const Text& originalMark,
                                                          UninstallOutcome& outcome) {
    Plan plan;
    std::set<Text> alwaysKeys;
    for (const Text& path : always) {
        Text full;
        if (files_.FullPath(path, full)) alwaysKeys.insert(PathKey(full));
    }
    // Keys of what already has an Aside step. A second step for the same file would fail at its
    // rename, the first having moved it.
    std::set<Text> movedAside;
    std::uint32_t nextAside = 0;
    const auto aside = [&](const Text& full) {
        plan.steps.push_back({RemovalStep::Kind::Aside, nextAside++, full});
        movedAside.insert(PathKey(full));
    };
    if (record_) {
        for (const auto& [key, file] : record_->files) {
            const Text full = InGame(fullFolder_, file.path);
            const bool present = disk_.IsFile(full);
            // A folder standing at the path also makes it unavailable, so the original then goes
            // beside it.
            bool free = !present && !disk_.IsFolder(full);
            if (present && (alwaysKeys.count(PathKey(full)) || StillAsInstalled(full, file))) {
                aside(full);
                free = true;
            } else if (present) {
                outcome.keptChanged.push_back(full);  // the player's now
            }
            // An original goes back even when the installed file is already gone: its place is
            // then free.
            if (!file.kept || !disk_.IsFile(KeptName(givenFolder_, *file.kept))) continue;
            Text back = full;
            if (!free) {
                back = FreeNameBeside(full, originalMark, plan);
                outcome.originalsBeside.push_back(back);
            }
            plan.steps.push_back({RemovalStep::Kind::Back, *file.kept, back});
        }
    }
    for (const Text& path : always) {
        Text full;
        if (files_.FullPath(path, full) && !movedAside.count(PathKey(full)) && disk_.IsFile(full)) aside(full);
    }
    if (!record_) return plan;

    // The record moves aside like any other file, so an undo can bring it back. With a record the
    // plan therefore has at least this one step.
    aside(RecordPath(fullFolder_));
    // Deepest first: a longer path can hold a shorter one, never the other way round.
    for (const auto& [key, folder] : record_->folders) plan.emptied.push_back(InGame(fullFolder_, folder));
    std::sort(plan.emptied.begin(), plan.emptied.end(), [](const Text& a, const Text& b) { return a.size() > b.size(); });
    const Text keptFolder = KeptFolderPath(fullFolder_);
    // Appended after the sort, so that the buckets come before the folder that holds them.
    for (const Text& bucket : disk_.List(keptFolder)) plan.emptied.push_back(keptFolder + L"\\" + bucket);
    plan.emptied.push_back(keptFolder);
    for (const auto& [key, time] : record_->folderTimes) {
        const Text folder = InGame(fullFolder_, time.path);
        if (disk_.IsFolder(folder)) plan.finalTimes.emplace_back(folder, time.lastWrite);
    }
    return plan;
}

UninstallOutcome UninstallTransaction::Run(const std::vector<Text>& always, const Text& originalMark) {
    UninstallOutcome outcome;
    if (!ResolveGame()) {
        outcome.status = UninstallStatus::NotWritable;
        return outcome;
    }
    const Plan plan = MakePlan(always, originalMark, outcome);
    // Every file is looked at before anything changes: one in use stops it all.
    for (const RemovalStep& step : plan.steps) {
        // A Back step's `path` is its destination; the file that has to be movable is the kept
        // one.
        const Text moved = step.kind == RemovalStep::Kind::Aside ? step.path : KeptName(givenFolder_, step.id);
        if (const DiskError error = disk_.CheckReplaceable(moved); error != DiskError::None) {
            outcome.status = StatusFor(error);
            outcome.blocker = step.path;
            return outcome;
        }
    }
    if (plan.steps.empty()) return outcome;

    // Folder times are noted before any rename, since moving an entry in or out changes them. For
    // a Back step both ends change: the destination's folder and the kept bucket.
    std::string lines = journal_line::Header();
    FolderTimeNotes times(disk_);
    times.Note(fullFolder_, lines);  // before the journal itself changes it
    for (const RemovalStep& step : plan.steps) {
        times.Note(ParentFolder(step.path), lines);
        if (step.kind == RemovalStep::Kind::Back) times.Note(KeptBucket(fullFolder_, step.id), lines);
    }
    auto journal = disk_.CreateJournal(JournalPath(givenFolder_));
    if (!journal) {
        outcome.status = UninstallStatus::NotWritable;
        // Without a record the player is told which of the two files stayed, as before
        // this uninstall kept a journal for them too.
        if (!record_) outcome.blocker = plan.steps.front().path;
        return outcome;
    }
    // From here on whatever stops it is undone, by the recovery every action runs first.
    const auto undo = [&](UninstallStatus status, const Text& blocker) {
        // Closed first: the open journal shares only reading, which would stop the recovery from
        // deleting it.
        journal.reset();
        outcome.status =
            RecoverInterruptedTransaction(givenFolder_, disk_) == Recovery::Failed ? UninstallStatus::NotRestored : status;
        outcome.blocker = blocker;
        return outcome;
    };
    if (!journal->Append(lines)) return undo(UninstallStatus::NotWritable, JournalPath(fullFolder_));

    const Text staging = StagingFolderPath(givenFolder_);
    bool ready = disk_.CreateFolder(staging);
    std::set<std::uint32_t> buckets;
    std::string planned;
    for (const RemovalStep& step : plan.steps) {
        planned += journal_line::Planned(step);
        // Each bucket is created only at its first id, because creating a folder that exists fails
        // and would clear `ready`.
        if (step.kind == RemovalStep::Kind::Aside && buckets.insert(step.id / kStagedPerBucket).second)
            ready = ready && disk_.CreateFolder(StagedBucket(staging, step.id));
    }
    for (const Text& folder : plan.emptied) planned += journal_line::RemoveIfEmpty(folder);
    for (const auto& [folder, time] : plan.finalTimes) planned += journal_line::FinalFolderTime(folder, time);
    // The whole plan must be in the journal before the first rename, or a run killed midway would
    // leave moves nobody could trace.
    if (!ready || !journal->Append(planned)) return undo(UninstallStatus::NotWritable, staging);

    for (const RemovalStep& step : plan.steps) {
        const DiskError error = step.kind == RemovalStep::Kind::Aside
                                    ? disk_.Rename(step.path, AsideName(staging, step.id))
                                    : disk_.Rename(KeptName(givenFolder_, step.id), step.path);
        if (error != DiskError::None) return undo(StatusFor(error), step.path);
    }
    // This is the turning point: before this line is written a failure is undone, afterwards the
    // uninstall is only finished.
    if (!journal->Append(journal_line::Renamed())) return undo(UninstallStatus::NotWritable, JournalPath(fullFolder_));
    journal.reset();
    // What is left the next run cleans up, should it fail now: the renames are done.
    JournalState done;
    // Filled from the plan in memory, with the same folders and times the journal carries.
    done.renamed = true;
    done.emptied = plan.emptied;
    done.finalTimes = plan.finalTimes;
    static_cast<void>(FinishFromJournal(disk_, givenFolder_, done));
    return outcome;
}
