#pragma once
// The journal file of one transaction, the install's or the uninstall's: each append is
// on the disk when it answers true. Closed, never removed here: on disk it is the
// recovery's until the transaction's end is done (docs/transaction.md).
#include <memory>
#include <string_view>

#include "payload/extract/reserved_names.h"
#include "payload/install/staging_disk.h"

class JournalWriter {
public:
    explicit JournalWriter(StagingDisk& disk) : disk_(disk) {}

    // Creates (or truncates) the game folder's journal; false when it cannot be made.
    [[nodiscard]] bool Open(const Text& gameFolder) {
        file_ = disk_.CreateJournal(JournalPath(gameFolder));
        return file_ != nullptr;
    }
    [[nodiscard]] bool IsOpen() const { return file_ != nullptr; }
    [[nodiscard]] bool Append(std::string_view lines) { return file_ && file_->Append(lines); }
    void Close() { file_.reset(); }

private:
    StagingDisk& disk_;
    std::unique_ptr<JournalFile> file_;
};
