#include "payload/install/newer_installer.h"

#include "payload/install/install_record.h"
#include "payload/install/journal.h"

bool LeftByNewerInstaller(const Text& gameFolder, StagingDisk& disk) {
    if (gameFolder.empty()) return false;
    // One that cannot be read is not known to be newer: the action meets it as before.
    const Text journal = JournalPath(gameFolder);
    if (disk.IsFile(journal))
        if (const auto bytes = disk.ReadWhole(journal); bytes && ReadJournal(*bytes).writtenByNewerBuild) return true;
    const Text record = RecordPath(gameFolder);
    if (disk.IsFile(record))
        if (const auto bytes = disk.ReadWhole(record); bytes && ReadRecord(*bytes).format == FileFormat::Newer)
            return true;
    return false;
}
