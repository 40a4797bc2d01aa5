#include "payload/extract/extract_archive.h"

#include <windows.h>

#include "payload/extract/archive_walk.h"
#include "payload/install/install_transaction.h"
#include "payload/extract/win32_file_system.h"
#include "platform/framework.h"

namespace {
constexpr int kExtractProgress = 1;

// Events go to the component only while its window exists; an answer of false
// cancels, unless the handler closed the window meanwhile.
class ComponentProgress final : public ProgressSink {
public:
    explicit ComponentProgress(UnitRef component) : component_(component) {}
    bool Report(std::int32_t percent) override {
        if (!UnitWindowExists(component_)) return false;
        const EventReply reply = RaiseUnitEvent(component_, kExtractProgress, percent);
        return reply == EventReply::False && UnitWindowExists(component_);
    }

private:
    UnitRef component_;
};
}  // namespace

std::int32_t ExtractArchive(UnitRef component, const Text& archivePath, const Text& targetFolder) {
    try {
        Win32FileSystem fs;
        ComponentProgress progress(component);
        return RunExtraction(fs, progress, archivePath, targetFolder);
    } catch (...) {
        return 0;
    }
}

StagedInstall::StagedInstall(const Text& gameFolder)
    : folder_(gameFolder),
      fs_(std::make_unique<Win32FileSystem>()),
      transaction_(std::make_unique<InstallTransaction>(gameFolder, *fs_)) {}

StagedInstall::~StagedInstall() = default;

bool StagedInstall::Begin() {
    try {
        return transaction_->Begin();
    } catch (...) {
        return false;
    }
}

ExtractionFailure StagedInstall::Classify(std::int32_t result) const {
    const unsigned long staging = transaction_->FirstError();
    return ClassifyExtraction(result, staging ? staging : fs_->FirstWriteError());
}

ExtractionReport StagedInstall::Extract(UnitRef component, const Text& archivePath) {
    ExtractionReport report;
    try {
        ComponentProgress progress(component);
        report.result = RunExtraction(transaction_->Files(), progress, archivePath, folder_);
        report.failure = Classify(report.result);
    } catch (...) {
        report = {0, ExtractionFailure::ArchiveDamaged};
    }
    return report;
}

bool StagedInstall::StageFile(const Text& path, std::span<const unsigned char> bytes) {
    try {
        return transaction_->Files().StageBytes(path, bytes);
    } catch (...) {
        return false;
    }
}

ExtractionFailure StagedInstall::Commit() {
    try {
        if (transaction_->Commit()) return ExtractionFailure::None;
    } catch (...) {
        Rollback();
    }
    const ExtractionFailure failure = Classify(0);
    // A rename that failed for no reason the player can act on is still a file in use.
    return failure == ExtractionFailure::ArchiveDamaged ? ExtractionFailure::FileInUse : failure;
}

bool StagedInstall::Rollback() {
    try {
        return transaction_->Rollback();
    } catch (...) {
        return false;
    }
}

ExtractionFailure ClassifyExtraction(std::int32_t result, unsigned long firstWriteError) {
    if (result == 1) return ExtractionFailure::None;
    if (result < 0) return ExtractionFailure::ArchiveMissing;
    switch (firstWriteError) {
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_USER_MAPPED_FILE:
            return ExtractionFailure::FileInUse;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_NETWORK_ACCESS_DENIED:
            return ExtractionFailure::FolderNotWritable;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ExtractionFailure::DiskFull;
        default:
            // A member whose folder is missing or whose data is bad: the archive is at fault.
            return ExtractionFailure::ArchiveDamaged;
    }
}
