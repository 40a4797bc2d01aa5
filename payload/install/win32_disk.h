#pragma once
// The real disk: Windows' own file system, with every path past the path limit given in
// its long form, and the folder claim a named mutex. The actions make the one they use
// (actions/disk.h), with the retries and a pause that keeps their windows answering; the
// tests put their own retries on top, or model beneath them what Windows refuses and
// Wine does not.
#include <memory>

#include "payload/install/staging_disk.h"

[[nodiscard]] StagingDisk& Win32StagingDiskWithoutRetries();
// The same with every rename and removal tried again for a few seconds while someone
// holds the file for a moment (install/retrying_disk.h), passing time through `pause`.
[[nodiscard]] std::unique_ptr<StagingDisk> Win32StagingDiskWithRetries(RetryClock& pause);
// What the walk writes the game's files through: one for each action, as it notes the
// first refusal it met.
[[nodiscard]] std::unique_ptr<FileSystem> NewWin32Files();
