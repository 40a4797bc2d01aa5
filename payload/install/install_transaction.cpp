#include "payload/install/install_transaction.h"

#include <map>
#include <optional>
#include <set>
#include <vector>

#include "payload/extract/paths.h"
#include "payload/install/install_record.h"
#include "payload/install/journal.h"
#include "payload/install/recovery.h"
#include "platform/check.h"

InstallTransaction::InstallTransaction(Text fullFolder, FileSystem& files, StagingDisk& disk, PriorInstall& prior)
    : folder_(std::move(fullFolder)),
      disk_(disk),
      longPaths_(files, StagingFolderPath(folder_)),
      prior_(prior),
      journal_(disk_),
      unchanged_(disk_, prior_, folder_),
      staging_(longPaths_, disk_, journal_, unchanged_, StagingFolderPath(folder_)) {}

InstallTransaction::~InstallTransaction() {
    if (!begun_ || committed_ || rolledBack_) return;
    // Whatever ends the install early, the folder goes back; what cannot be undone now
    // the journal leaves for the next run.
    try {
        static_cast<void>(Rollback());
    } catch (...) {
    }
}

Problem InstallTransaction::Begin() {
    TOVELA_CHECK(!begun_);
    // The owner finished whatever an interrupted run left before this: what is still
    // there could not be cleared.
    for (const Text& left : {JournalPath(folder_), StagingFolderPath(folder_)})
        if (disk_.Listed(left)) return {Cause::InterruptedHeld, left};
    if (prior_.StateNow() == PriorInstall::State::Newer) return {Cause::NewerInstaller, RecordPath(folder_)};
    std::string lines = journal_line::Header();
    journal_.NoteTime(folder_, lines);  // before anything made here changes it
    // The staging folder first: a drive that takes nothing says why here (read-only,
    // access denied), and a staging folder left without a journal is only cleared away
    // by the next run.
    const auto refused = [this] {
        return Problem{staging_.FirstProblem().cause == Cause::ReadOnlyDrive ? Cause::ReadOnlyDrive : Cause::AccessDenied,
                       folder_};
    };
    if (!staging_.CreateStagingFolder()) return refused();
    // What was made is gone again; the folder's time, which that moved, goes back too.
    const auto putTimeBack = [this] {
        for (const auto& [folder, time] : journal_.NotedTimes()) disk_.SetFolderWriteTime(folder, time);
    };
    if (!journal_.Open(folder_)) {
        static_cast<void>(disk_.RemoveFolder(StagingFolderPath(folder_)));
        putTimeBack();
        return refused();
    }
    begun_ = true;
    if (!journal_.Append(lines)) {
        if (const Problem undo = Rollback()) return undo;
        putTimeBack();
        return refused();
    }
    return {};
}

Problem InstallTransaction::Extract(ProgressSink& progress, const Text& archivePath, const WalkOptions& options) {
    TOVELA_CHECK(begun_ && !committed_ && !rolledBack_);
    RefusedName refused;
    WalkOptions walk = options;
    walk.refusedName = &refused;
    // Without a record nothing can be left as it is, nor gone: the first install asks nothing.
    if (prior_.Record()) walk.ahead = &unchanged_;
    staging_.RefuseRepeats(true);
    lastWalk_ = RunExtraction(staging_, progress, archivePath, folder_, walk);
    staging_.RefuseRepeats(false);
    return ProblemOfWalk(lastWalk_, refused, staging_.FirstProblem());
}

Problem InstallTransaction::StageFile(const Text& path, std::span<const unsigned char> bytes) {
    TOVELA_CHECK(begun_ && !committed_ && !rolledBack_);
    if (staging_.StageBytes(path, bytes)) return {};
    const Problem problem = staging_.FirstProblem();
    if (problem.cause == Cause::Blocked) return problem;
    return {Cause::AccessDenied, path};
}

bool InstallTransaction::StageRecord(std::map<std::uint32_t, std::uint32_t>& kept, std::string& lines) {
    const Text recordPath = RecordPath(folder_);
    const InstallRecord* earlier = prior_.Record();
    using State = PriorInstall::State;
    if (prior_.StateNow() == State::ReadFailed || prior_.StateNow() == State::Newer) return false;
    // A record this build cannot read is left as it is, with whatever it kept: this
    // install then goes as one without a record.
    if (prior_.StateNow() == State::NotThisBuilds) return true;
    // A copy: the commit still asks what the record said before this install.
    std::optional<InstallRecord> record = earlier ? *earlier : InstallRecord{};
    std::uint32_t nextKept = record->NextKept();
    std::set<std::pair<Text, std::uint32_t>> keptBuckets;  // the folder that keeps them, and the bucket
    // What was in a folder replaced whole goes with it.
    for (const StagedFile& folder : staging_.StagedFolders())
        if (folder.replaces) record->ForgetInside(RelativeTo(folder_, folder.finalPath));
    // A file left as it was keeps what the record said of it, with its time on the disk now.
    for (const RecordedFile& left : unchanged_.Left()) record->SetFile(left);
    std::map<Text, const StagedFile*> stagedAt;  // PathKey of a staged file -> it
    for (const StagedFile& file : staging_.Staged()) stagedAt.emplace(PathKey(file.finalPath), &file);
    const Text ownStaging = StagingFolderPath(folder_);
    for (const WrittenFile& file : staging_.Written()) {
        RecordedFile entry;
        entry.path = RelativeTo(folder_, file.finalPath);
        if (entry.path.empty()) continue;
        const auto state = file.state ? file.state : disk_.StateOf(file.stagedPath);
        const auto crc = file.crc ? file.crc : disk_.Crc32Of(file.stagedPath);
        if (!state || !crc) return false;
        entry.size = state->size;
        entry.lastWrite = state->lastWrite;
        entry.crc = *crc;
        const auto staged = stagedAt.find(PathKey(file.finalPath));
        if (const RecordedFile* before = record->FindFile(entry.path)) {
            // What an earlier install put there goes; the original from before it stays kept.
            entry.kept = before->kept;
        } else if (staged != stagedAt.end() && disk_.IsFile(file.finalPath)) {
            // Kept on its own volume, beside the staging folder it came through: in a folder
            // on another volume, among that folder's own originals, which the record names.
            const Text own = ParentFolder(staged->second->stagingFolder);
            if (staged->second->stagingFolder != ownStaging) record->AddOwnOriginals(RelativeTo(folder_, own));
            entry.kept = nextKept++;
            kept[staged->second->id] = *entry.kept;
            keptBuckets.emplace(own, *entry.kept / kKeptPerBucket);
        }
        record->SetFile(std::move(entry));
    }
    auto addFolder = [&](const Text& full) {
        const Text relative = RelativeTo(folder_, full);
        if (!relative.empty() && relative != L".") record->AddFolder(relative);
    };
    for (const StagedFile& folder : staging_.StagedFolders()) addFolder(folder.finalPath);
    for (const Text& folder : staging_.FoldersInStaged()) addFolder(folder);
    for (const Text& folder : journal_.MadeForThePatch()) addFolder(folder);
    for (const auto& [folder, time] : journal_.NotedTimes()) {
        const Text relative = RelativeTo(folder_, folder);
        if (!relative.empty() && !record->HasFolder(relative) && !record->HasFolderTime(relative))
            record->AddFolderTime({relative, time});
    }
    for (const Text& file : gone_.forgottenFiles) record->DropFile(file);
    for (const Text& folder : gone_.forgottenFolders) record->DropFolder(folder);
    std::set<Text> keptFoldersMade;
    for (const auto& [own, bucket] : keptBuckets) {
        if (keptFoldersMade.insert(own).second && !journal_.MakeOwnFolder(KeptFolderPath(own), longPaths_, lines))
            return false;
        if (!journal_.MakeOwnFolder(KeptBucket(own, bucket * kKeptPerBucket), longPaths_, lines)) return false;
    }
    const std::string bytes = FormatRecord(*record);
    return staging_.StageBytes(recordPath, {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
}

bool InstallTransaction::PlanWhatIsGone(std::string& lines) {
    if (!unchanged_.Shown()) return true;  // a first install, or no walk: nothing can be gone
    std::set<Text> written;
    for (const WrittenFile& file : staging_.Written()) written.insert(PathKey(file.finalPath));
    std::vector<Text> replacedWhole;
    for (const StagedFile& folder : staging_.StagedFolders())
        if (folder.replaces) replacedWhole.push_back(folder.finalPath);
    gone_ = PlanGone(disk_, prior_, folder_, unchanged_, written, replacedWhole);
    for (const RemovalStep& step : gone_.steps) {
        journal_.NoteTime(ParentFolder(step.path), lines);
        // Moved on the file's own volume: in a folder on another drive, through the
        // staging folder there, and from the originals kept there.
        const Text* staging = staging_.StagingFolderFor(ParentFolder(step.path));
        if (!staging) return false;
        if (step.kind == RemovalStep::Kind::Back) {
            const Text keptIn = OriginalsFolderOf(prior_.Record(), folder_, step.path);
            if (!SamePathKey(keptIn, ParentFolder(*staging))) {
                // Kept on this drive before the folder was moved: no rename reaches.
                staging_.NoteOtherDrive(ParentFolder(*staging) == folder_ ? keptIn : ParentFolder(*staging));
                return false;
            }
            journal_.NoteTime(KeptBucket(keptIn, step.id), lines);
            continue;
        }
        // Inside the staging folder, which an undo removes whole: no line for it.
        const Text bucket = StagedBucket(*staging, step.id);
        if (!disk_.IsFolder(bucket) && !disk_.CreateFolder(bucket)) return false;
    }
    for (const Text& folder : gone_.emptied) journal_.NoteTime(ParentFolder(folder), lines);
    return true;
}

Problem InstallTransaction::NoneVanished() {
    std::map<Text, std::set<Text>> namesIn;  // PathKey of a folder -> PathKeys of its files
    for (const WrittenFile& file : staging_.Written()) {
        const Text folder = ParentFolder(file.stagedPath);
        const auto [names, first] = namesIn.try_emplace(PathKey(folder));
        if (first) {
            for (const ListedEntry& entry : disk_.ListEntries(folder))
                if (!entry.folder) names->second.insert(PathKey(folder + L"\\" + entry.name));
        }
        if (!names->second.count(PathKey(file.stagedPath))) return {Cause::Blocked, file.finalPath};
    }
    return {};
}

Problem InstallTransaction::PutInPlace(const std::vector<FileToCheck>& checked) {
    if (Problem vanished = NoneVanished()) return vanished;
    // Until the renames, a staged file that went since was taken by security software,
    // whatever step then met its absence (its state, its flush). Otherwise, what staging
    // itself refused (the record) is staging's to say; anything else is the disk's.
    const auto failed = [this] {
        Problem staging = staging_.FirstProblem();
        return staging ? staging : Problem{Cause::DiskTrouble, {}};
    };
    const auto failedBeforeRenames = [&](Problem problem = {}) {
        if (Problem vanished = NoneVanished()) return vanished;
        return problem ? problem : failed();
    };
    std::string lines;
    for (const StagedFile& file : staging_.Staged()) journal_.NoteTime(ParentFolder(file.finalPath), lines);
    for (const StagedFile& folder : staging_.StagedFolders()) journal_.NoteTime(ParentFolder(folder.finalPath), lines);
    if (!PlanWhatIsGone(lines)) return failedBeforeRenames();
    std::map<std::uint32_t, std::uint32_t> kept;
    if (!StageRecord(kept, lines)) return failedBeforeRenames();
    const std::vector<StagedFile>& staged = staging_.Staged();
    const std::vector<StagedFile>& folders = staging_.StagedFolders();
    std::vector<PlanEntry> plan;
    for (const StagedFile& file : staged) {
        plan.push_back({file.id, false, disk_.IsFile(file.finalPath), file.finalPath});
        if (const auto found = kept.find(file.id); found != kept.end()) plan.back().kept = found->second;
    }
    // What is flushed before the plan, and why only that: docs/transaction.md ("The disk").
    // Flushing every new file would cost a first install more than all its other work, and
    // those over an earlier install's own a second install more than half a first.
    const Text recordKey = PathKey(RecordPath(folder_));
    std::vector<Text> discarded;  // earlier installs' files the commit replaces without keeping them
    const InstallRecord* earlier = prior_.Record();
    for (std::size_t i = 0; i < staged.size(); ++i)
        if (plan[i].hadOriginal && !plan[i].kept && earlier && earlier->FindFile(RelativeTo(folder_, staged[i].finalPath)))
            discarded.push_back(staged[i].finalPath);
    prior_.ReadAhead(discarded);
    std::vector<Text> replacing;
    for (std::size_t i = 0; i < staged.size(); ++i) {
        const Text& finalPath = staged[i].finalPath;
        const bool discarding = plan[i].hadOriginal && !plan[i].kept &&
                                !prior_.AsAnInstallLeftIt(finalPath, RelativeTo(folder_, finalPath));
        if (discarding || PathKey(finalPath) == recordKey) replacing.push_back(staged[i].stagedPath);
    }
    if (const DiskError error = disk_.FlushFiles(replacing); error != DiskError::None)
        return failedBeforeRenames({CauseOf(error), {}});
    // After the files: the undo goes in reverse.
    for (const StagedFile& folder : folders) plan.push_back({folder.id, true, folder.replaces, folder.finalPath});
    for (const PlanEntry& entry : plan) lines += journal_line::Planned(entry);
    for (const RemovalStep& step : gone_.steps) lines += journal_line::Planned(step);
    for (const Text& folder : gone_.emptied) lines += journal_line::RemoveIfEmpty(folder);
    if (!journal_.Append(lines)) return failedBeforeRenames();

    for (std::size_t i = 0; i < staged.size(); ++i) {
        const StagedFile& file = staged[i];
        const Text aside = plan[i].kept ? KeptName(ParentFolder(file.stagingFolder), *plan[i].kept)
                                        : BackupName(file.stagingFolder, file.id);
        // Gone since it was looked at (the file there, or the staged one): taken as the
        // others could be.
        DiskError error = plan[i].hadOriginal ? disk_.Rename(file.finalPath, aside) : DiskError::None;
        if (error == DiskError::PathNotFound && !disk_.IsFile(file.finalPath)) error = DiskError::Blocked;
        if (error == DiskError::None) error = disk_.Rename(file.stagedPath, file.finalPath);
        if (error == DiskError::PathNotFound && !disk_.IsFile(file.stagedPath)) error = DiskError::Blocked;
        if (error != DiskError::None) return RenameRefused(error, file.finalPath, false, plan[i].hadOriginal);
    }
    // Then what the archive no longer has: each file aside, its original back in its place,
    // on its own volume as the recovery finds them.
    for (const RemovalStep& step : gone_.steps) {
        const bool back = step.kind == RemovalStep::Kind::Back;
        const Text own = OwnFoldersFor(journal_.StagingElsewhere(), folder_, step.path);
        const DiskError error = back ? disk_.Rename(KeptName(own, step.id), step.path)
                                     : disk_.Rename(step.path, AsideName(StagingFolderPath(own), step.id));
        if (error != DiskError::None) return {CauseOf(error), step.path};
    }
    for (const StagedFile& folder : folders) {
        // The one it replaces goes aside first; on Windows that fails while a file in it is in use.
        DiskError error = folder.replaces ? disk_.Rename(folder.finalPath, ReplacedFolderName(folder.stagingFolder, folder.id))
                                          : DiskError::None;
        // Fails when something of that name has appeared since.
        if (error == DiskError::None) error = disk_.Rename(folder.stagedPath, folder.finalPath);
        if (error != DiskError::None) return RenameRefused(error, folder.finalPath, true, folder.replaces);
    }
    // Still before the journal calls it done, so that the undo puts everything back.
    for (const FileToCheck& file : checked)
        if (!StillInPlace(disk_, file)) return {Cause::Blocked, file.path};
    if (!journal_.Append(journal_line::Renamed())) return failed();
    return {};
}

Problem InstallTransaction::RenameRefused(DiskError error, const Text& finalPath, bool folder, bool hadOriginal) {
    // Nothing was there when the commit began: what is there now is mostly a member put in
    // place just before, whose name Windows takes for this one's.
    if (error == DiskError::AlreadyExists && !hadOriginal) {
        if (disk_.IsFolder(finalPath)) return {folder ? Cause::SameFileTwice : Cause::FolderInTheWay, finalPath};
        if (disk_.IsFile(finalPath)) return {folder ? Cause::FileInTheWay : Cause::SameFileTwice, finalPath};
    }
    return {CauseOf(error), finalPath};
}

Problem InstallTransaction::Commit(const std::vector<FileToCheck>& checked) {
    TOVELA_CHECK(begun_ && !committed_ && !rolledBack_);
    if (const Problem problem = PutInPlace(checked)) {
        if (const Problem undo = Rollback()) return undo;
        return problem;
    }
    committed_ = true;
    journal_.Close();
    // Left behind, the backups are cleaned up by the next run: the patch is in place.
    static_cast<void>(FinishFromJournal(disk_, folder_, RenamesDone(gone_.emptied, {}, journal_.StagingElsewhere())));
    return {};
}

Problem InstallTransaction::Rollback() {
    if (!begun_ || committed_ || rolledBack_) return {};  // nothing (more) to undo
    journal_.Close();
    Recovery done = Recovery::NothingToDo;
    if (const Problem problem = RecoverInterruptedTransaction(disk_, folder_, done)) return {Cause::NotRestored, problem.path};
    rolledBack_ = true;
    return {};
}
