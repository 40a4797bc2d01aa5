#pragma once
// The install the program runs: one transaction on the game folder. Everything is
// staged first, then put in place by renames, or undone, so that the folder ends either
// patched or exactly as it was. The journal (install/journal.h), on disk before the
// first change, lets the next run finish what a killed one left (install/recovery.h).
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "payload/extract/archive_walk.h"
#include "payload/install/folder_journal.h"
#include "payload/install/in_place_check.h"
#include "payload/install/install_record.h"
#include "payload/install/long_path.h"
#include "payload/install/prior_install.h"
#include "payload/install/staging_disk.h"
#include "payload/install/staging_file_system.h"

// Why an install did not complete, in the terms the player can act on.
enum class InstallFailure {
    None,
    ArchiveMissing,
    ArchiveDamaged,
    BadMemberName,      // a member name Windows cannot use: `path` is the name
    SameFileTwice,      // two members Windows takes for one: `path` is the two names, a line
                        // each, or where they met when staging found it
    NameClash,          // one name both a file and a folder: `path` is the two names, a line each
    EncryptedMember,    // whole, but with a password: `path` is the member
    MethodNotRead,      // whole, but compressed in a way the installer does not read: `path`
    DataInFront,        // whole, but with bytes in front (a self-extracting program's)
    NoMembers,          // whole, but empty
    FolderInTheWay,     // the game folder has a folder where the patch has a file: `path`
    FileInTheWay,       // the game folder has a file where the patch has a folder: `path`
    ReadOnlyDrive,
    FileInUse,
    FolderNotWritable,  // access denied
    DiskFull,
    DiskTrouble,        // the disk refused for another reason; `path` when known
    NewerInstaller,     // a newer installer's record is in the folder: nothing was changed
    Blocked,            // security software removed or blocks the file `path`
    ArchiveInUse,       // another program holds database.bin; the archive may be whole
};

struct InstallProblem {
    InstallFailure failure = InstallFailure::None;
    Text path;
};

struct ExtractionReport {
    WalkResult result = WalkResult::Failed;
    InstallFailure failure = InstallFailure::None;
    Text path;  // what the failure names
};

// The reason for the walk's result, from what the disk refused first.
[[nodiscard]] InstallFailure ClassifyInstallFailure(WalkResult result, DiskError firstError) noexcept;
// The reason for the walk's result, decided from what failed: a member's name, a clash
// with the game folder, or the disk.
[[nodiscard]] InstallProblem ClassifyInstall(WalkResult result, const RefusedName& refused,
                                             const StagingProblem& staging);

// Owns, and calls, the three it works with: what earlier installs left (PriorInstall),
// the journal and its folders (FolderJournal), and staging, which is told of folders by
// the journal and asked of whole folders by the policy. None of them calls it.
class InstallTransaction final {
public:
    // On the real disk.
    explicit InstallTransaction(Text gameFolder);
    // On the file system and disk given, which must outlive the transaction.
    InstallTransaction(Text gameFolder, FileSystem& files, StagingDisk& disk);
    ~InstallTransaction();  // undoes everything unless committed
    InstallTransaction(const InstallTransaction&) = delete;
    InstallTransaction& operator=(const InstallTransaction&) = delete;

    // Writes the journal. False when the folder cannot take it, still holds an
    // interrupted install (finish that first), or holds a newer installer's record;
    // nothing is changed then.
    [[nodiscard]] bool Begin();
    // Why Begin failed, for the player: a read-only drive, a folder that takes nothing,
    // or a newer installer's record.
    [[nodiscard]] InstallFailure BeginFailure() const;
    // Unpacks the archive into the game folder, staged, with the walk's events and result.
    [[nodiscard]] ExtractionReport Extract(ProgressSink& progress, const Text& archivePath,
                                           const WalkOptions& options = {});
    // A whole file from memory, staged like a member.
    [[nodiscard]] bool StageFile(const Text& path, std::span<const unsigned char> bytes);
    // Why the last StageFile failed, when security software refused the file; otherwise None.
    [[nodiscard]] InstallProblem StageFileBlocked() const;
    // Puts everything staged in place, and checks each of `checked` there before the
    // install counts as done. Otherwise (a file came into use meanwhile, security software
    // took a file) all is undone, as by Rollback, and the reason is returned.
    [[nodiscard]] InstallProblem Commit(const std::vector<FileToCheck>& checked = {});
    // True when the folder is as it was before Begin.
    [[nodiscard]] bool Rollback();

private:
    // Every staged file and folder into its place, then each of `checked` looked at there;
    // what stopped it, Kind::None when nothing did.
    [[nodiscard]] StagingProblem PutInPlace(const std::vector<FileToCheck>& checked);
    // Every file written is still where it was staged: one gone since was taken by
    // security software. One listing per folder, not a call per file.
    [[nodiscard]] StagingProblem NoneVanished();
    [[nodiscard]] StagingProblem RenameRefused(DiskError error, const Text& finalPath, bool folder, bool hadOriginal);
    // Adds what this install does to the folder's install record and stages the record,
    // so that the commit puts it in place with the rest. `kept` gets, for each staged
    // file whose original is kept for good, the number it is kept under.
    [[nodiscard]] bool StageRecord(std::map<std::uint32_t, std::uint32_t>& kept, std::string& lines);

    const Text givenFolder_;  // the game folder as given
    std::unique_ptr<FileSystem> ownFiles_;  // the real disk's, unless given
    StagingDisk& disk_;
    LongPathFiles longPaths_;
    PriorInstall prior_;
    FolderJournal journal_;
    StagingFileSystem staging_;
    Text fullFolder_;  // the same made full, once Begin has run
    bool begun_ = false;
    bool committed_ = false;
    bool rolledBack_ = false;
};
