/*
 * Carries one action on a game folder from claim to finish. Open settles the full path, takes the
 * claim, clears up after an interrupted run and loads the record; the install and uninstall steps
 * check that the state they need is there. Install steps are handed to the one InstallTransaction
 * that BeginInstall creates, while Uninstall builds its transaction for the length of the call.
 * ReadFolderAsLeft stands apart and takes no claim.
 */
#include "payload/install/game_folder_work.h"

#include "payload/extract/paths.h"
#include "payload/extract/reserved_names.h"
#include "payload/install/in_place_check.h"
#include "payload/install/install_record.h"
#include "payload/install/install_transaction.h"
#include "payload/install/prior_install.h"
#include "payload/install/recovery.h"
#include "payload/install/uninstall_transaction.h"
#include "platform/check.h"

GameFolderWork::GameFolderWork(Text folder, FileSystem& files, StagingDisk& disk)
    : given_(std::move(folder)), files_(files), disk_(disk) {}

GameFolderWork::~GameFolderWork() {
    // The transaction also refers to *prior_, so it has to go before that does.
    install_.reset();  // undone unless committed, while the claim is still held
}

Problem GameFolderWork::Open() {
    TOVELA_CHECK(!opened_);
    // Set before anything can fail: an Open that returned a problem cannot be tried again on this
    // object.
    opened_ = true;
    // Relative to the current folder, the installer's own. A path the system cannot make
    // full names no folder: the checks for the game say so.
    if (given_.empty() || !files_.FullPath(given_, full_)) full_ = given_;
    full_ = WithoutTrailingBackslashes(full_);
    // Claimed before the recovery, which changes the folder and must not run beside another
    // installer's work.
    claim_ = disk_.ClaimFolder(full_);
    if (!claim_) return {Cause::Busy, full_};
    Recovery done = Recovery::NothingToDo;
    if (Problem problem = RecoverInterruptedTransaction(disk_, full_, done)) return problem;
    // Only after the recovery, which may change what is on the disk. When that stops Open, prior_
    // stays null and Recorded answers false.
    prior_ = std::make_unique<PriorInstall>(disk_, full_);
    // Called for the reading alone, so that StateNow has an answer on the next line.
    static_cast<void>(prior_->Record());
    if (prior_->StateNow() == PriorInstall::State::Newer) return {Cause::NewerInstaller, RecordPath(full_)};
    return {};
}

Text GameFolderWork::InFolder(std::wstring_view file) const { return ::InFolder(full_, file); }

bool GameFolderWork::Recorded() const { return prior_ && prior_->StateNow() == PriorInstall::State::Read; }

bool GameFolderWork::RefusesNewFiles() {
    TOVELA_CHECK(claim_ != nullptr);
    // Other errors, such as a full disk, give false: more rights would not cure them.
    return disk_.ProbeNewFile(WriteProbePath(full_)) == DiskError::AccessDenied;
}

Problem GameFolderWork::BeginInstall() {
    TOVELA_CHECK(claim_ && prior_ && !install_);
    // Kept even when Begin fails, so neither a second BeginInstall nor an Uninstall can follow on
    // this object.
    install_ = std::make_unique<InstallTransaction>(full_, files_, disk_, *prior_);
    return install_->Begin();
}

Problem GameFolderWork::Extract(ProgressSink& progress, const Text& archivePath, const WalkOptions& options) {
    TOVELA_CHECK(install_ != nullptr);
    return install_->Extract(progress, archivePath, options);
}

WalkResult GameFolderWork::LastWalk() const {
    TOVELA_CHECK(install_ != nullptr);
    return install_->LastWalk();
}

Problem GameFolderWork::StageFile(const Text& path, std::span<const unsigned char> bytes) {
    TOVELA_CHECK(install_ != nullptr);
    return install_->StageFile(path, bytes);
}

Problem GameFolderWork::Commit(const std::vector<FileToCheck>& checked) {
    TOVELA_CHECK(install_ != nullptr);
    return install_->Commit(checked);
}

Problem GameFolderWork::Rollback() {
    TOVELA_CHECK(install_ != nullptr);
    return install_->Rollback();
}

std::vector<Text> GameFolderWork::KeptChanged() const {
    TOVELA_CHECK(install_ != nullptr);
    return install_->KeptChanged();
}

Problem GameFolderWork::CheckInPlace(const FileToCheck& file) {
    if (StillInPlace(disk_, file)) return {};
    return {Cause::Blocked, file.path};
}

Problem GameFolderWork::Uninstall(const std::vector<Text>& always, const Text& originalMark, UninstallKept& kept) {
    TOVELA_CHECK(claim_ && prior_ && !install_);
    UninstallTransaction uninstall(full_, disk_, *prior_);
    return uninstall.Run(always, originalMark, kept);
}

FolderAsLeft ReadFolderAsLeft(StagingDisk& disk, const Text& folder) {
    FolderAsLeft left;
    // Looked at first, so the answer holds even when the record is missing or unreadable.
    left.journalLeft = disk.IsFile(JournalPath(folder));
    const std::optional<std::string> bytes = disk.ReadWhole(RecordPath(folder));
    if (!bytes) return left;
    const std::optional<InstallRecord> record = ParseRecord(*bytes);
    if (!record) return left;
    left.recordRead = true;
    for (const auto& [key, file] : record->files) left.files.push_back({file.path, file.size, file.crc});
    return left;
}
