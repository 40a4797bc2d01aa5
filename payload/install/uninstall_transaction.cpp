#include "payload/install/uninstall_transaction.h"

#include <algorithm>
#include <set>

#include "payload/extract/paths.h"
#include "payload/extract/reserved_names.h"
#include "payload/install/folder_times.h"
#include "payload/install/journal.h"
#include "payload/install/journal_writer.h"
#include "payload/install/other_drive.h"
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
Cause CauseFor(DiskError error) { return error == DiskError::InUse ? Cause::FileInUse : Cause::AccessDenied; }
}  // namespace

UninstallTransaction::UninstallTransaction(Text fullFolder, StagingDisk& disk, PriorInstall& prior)
    : folder_(std::move(fullFolder)), disk_(disk), prior_(prior) {}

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
                                                          UninstallKept& outcome) {
    Plan plan;
    std::set<Text> alwaysKeys;
    for (const Text& full : always) alwaysKeys.insert(PathKey(full));
    std::set<Text> movedAside;
    std::uint32_t nextAside = 0;
    const auto aside = [&](const Text& full) {
        plan.steps.push_back({RemovalStep::Kind::Aside, nextAside++, full});
        movedAside.insert(PathKey(full));
    };
    if (record_) {
        for (const auto& [key, file] : record_->files) {
            const Text full = FromRelative(folder_, file.path);
            const bool present = disk_.IsFile(full);
            bool free = !present && !disk_.IsFolder(full);
            if (present && (alwaysKeys.count(PathKey(full)) || prior_.IsAsInstalled(full, file))) {
                aside(full);
                free = true;
            } else if (present) {
                outcome.keptChanged.push_back(full);  // the player's now
            }
            if (!file.kept || !disk_.IsFile(KeptName(KeptIn(file.path), *file.kept))) continue;
            Text back = full;
            if (!free) {
                back = FreeNameBeside(full, originalMark, plan);
                outcome.originalsBeside.push_back(back);
            }
            plan.steps.push_back({RemovalStep::Kind::Back, *file.kept, back});
        }
    }
    for (const Text& full : always)
        if (!movedAside.count(PathKey(full)) && disk_.IsFile(full)) aside(full);
    if (!record_) return plan;

    aside(RecordPath(folder_));
    // Deepest first: a longer path can hold a shorter one, never the other way round.
    for (const auto& [key, folder] : record_->folders) plan.emptied.push_back(FromRelative(folder_, folder));
    std::sort(plan.emptied.begin(), plan.emptied.end(), [](const Text& a, const Text& b) { return a.size() > b.size(); });
    // The originals' folders, those on other volumes too.
    std::vector<Text> keptIn;
    for (const auto& [key, folder] : record_->ownOriginals) keptIn.push_back(FromRelative(folder_, folder));
    keptIn.push_back(folder_);
    for (const Text& own : keptIn) {
        const Text keptFolder = KeptFolderPath(own);
        for (const Text& bucket : disk_.List(keptFolder)) plan.emptied.push_back(keptFolder + L"\\" + bucket);
        plan.emptied.push_back(keptFolder);
    }
    for (const auto& [key, time] : record_->folderTimes) {
        const Text folder = FromRelative(folder_, time.path);
        if (disk_.IsFolder(folder)) plan.finalTimes.emplace_back(folder, time.lastWrite);
    }
    return plan;
}

Problem UninstallTransaction::Run(const std::vector<Text>& always, const Text& originalMark, UninstallKept& kept) {
    record_ = prior_.Record();
    const Plan plan = MakePlan(always, originalMark, kept);
    // Moved by renames, aside into a staging folder on the file's own volume, back from the
    // originals kept on it: in a folder on another drive (a link), the folder the player
    // moved has both of its own. One those cannot reach (originals kept in the game folder
    // before the folder was moved) stops it all, named, before anything changes.
    std::vector<Text> elsewhere;  // the folders with staging and originals folders of their own
    const auto addElsewhere = [&](const Text& folder) {
        if (std::none_of(elsewhere.begin(), elsewhere.end(), [&](const Text& f) { return SamePathKey(f, folder); }))
            elsewhere.push_back(folder);
    };
    std::set<Text> asked;  // PathKeys of the folders looked at, each once
    for (const RemovalStep& step : plan.steps) {
        const Text folder = ParentFolder(step.path);
        const bool back = step.kind == RemovalStep::Kind::Back;
        const Text keptIn = back ? KeptIn(RelativeTo(folder_, step.path)) : folder_;
        if (back && !SamePathKey(keptIn, folder_)) addElsewhere(keptIn);
        if (!asked.insert(PathKey(folder) + (back ? L"|" + PathKey(keptIn) : Text())).second) continue;
        Text other = FolderOnOtherDrive(disk_, folder_, folder);
        if (other.empty()) {
            if (back && !disk_.OnSameVolume(keptIn, folder)) return {Cause::OtherDrive, keptIn};
            continue;
        }
        if (!disk_.OnSameVolume(other, folder) || (back && !disk_.OnSameVolume(keptIn, folder)))
            return {Cause::OtherDrive, std::move(other)};
        if (!back) addElsewhere(other);
    }
    const auto keptName = [&](const RemovalStep& step) {
        return KeptName(OwnFoldersFor(elsewhere, folder_, step.path), step.id);
    };
    // Every file is looked at before anything changes: one in use stops it all.
    for (const RemovalStep& step : plan.steps) {
        const Text moved = step.kind == RemovalStep::Kind::Aside ? step.path : keptName(step);
        if (const DiskError error = disk_.CheckReplaceable(moved); error != DiskError::None)
            return {CauseFor(error), step.path};
    }
    if (plan.steps.empty()) return {};

    std::string lines = journal_line::Header(!elsewhere.empty());
    FolderTimeNotes times(disk_);
    times.Note(folder_, lines);  // before the journal itself changes it
    for (const RemovalStep& step : plan.steps) {
        times.Note(ParentFolder(step.path), lines);
        if (step.kind == RemovalStep::Kind::Back) times.Note(ParentFolder(keptName(step)), lines);
    }
    // Known before each is made, so that the recovery finds and clears them.
    for (const Text& folder : elsewhere) {
        times.Note(folder, lines);
        lines += journal_line::StagingElsewhere(folder);
    }
    JournalWriter journal(disk_);
    // Without a record the player is told which of the two files stayed, as before this
    // uninstall kept a journal for them too.
    if (!journal.Open(folder_)) return {Cause::AccessDenied, record_ ? Text() : plan.steps.front().path};
    // From here on whatever stops it is undone, by the recovery every action runs first.
    const auto undo = [&](Cause cause, const Text& blocker) {
        journal.Close();
        Recovery done = Recovery::NothingToDo;
        if (RecoverInterruptedTransaction(disk_, folder_, done)) return Problem{Cause::NotRestored, blocker};
        // The times again: a journal whose first lines did not reach the disk held none.
        for (const auto& [folder, time] : times.Noted()) disk_.SetFolderWriteTime(folder, time);
        return Problem{cause, blocker};
    };
    if (!journal.Append(lines)) return undo(Cause::AccessDenied, JournalPath(folder_));

    const Text staging = StagingFolderPath(folder_);
    bool ready = disk_.CreateFolder(staging);
    // The other volume refuses one: told as that folder, as when it could not be reached.
    for (const Text& folder : elsewhere)
        if (ready && !disk_.CreateFolder(StagingFolderPath(folder))) return undo(Cause::OtherDrive, folder);
    const auto stagingFor = [&](const Text& path) { return StagingFolderFor(elsewhere, folder_, path); };
    std::set<std::pair<Text, std::uint32_t>> buckets;
    std::string planned;
    for (const RemovalStep& step : plan.steps) {
        planned += journal_line::Planned(step);
        if (step.kind != RemovalStep::Kind::Aside) continue;
        const Text inStaging = stagingFor(step.path);
        if (buckets.emplace(PathKey(inStaging), step.id / kStagedPerBucket).second)
            ready = ready && disk_.CreateFolder(StagedBucket(inStaging, step.id));
    }
    for (const Text& folder : plan.emptied) planned += journal_line::RemoveIfEmpty(folder);
    for (const auto& [folder, time] : plan.finalTimes) planned += journal_line::FinalFolderTime(folder, time);
    if (!ready || !journal.Append(planned)) return undo(Cause::AccessDenied, staging);

    for (const RemovalStep& step : plan.steps) {
        const DiskError error = step.kind == RemovalStep::Kind::Aside
                                    ? disk_.Rename(step.path, AsideName(stagingFor(step.path), step.id))
                                    : disk_.Rename(keptName(step), step.path);
        if (error != DiskError::None) return undo(CauseFor(error), step.path);
    }
    if (!journal.Append(journal_line::Renamed())) return undo(Cause::AccessDenied, JournalPath(folder_));
    journal.Close();
    // What is left the next run cleans up, should it fail now: the renames are done.
    static_cast<void>(FinishFromJournal(disk_, folder_, RenamesDone(plan.emptied, plan.finalTimes, elsewhere)));
    return {};
}
