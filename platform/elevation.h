#pragma once
// Running this program again as administrator, for work the game folder refuses to a
// plain run: the start through UAC, the wait for its end, and what the new run needs to
// find the same files.
#include <optional>

#include "platform/text.h"

// True when this process has an administrator's token already (then UAC has nothing more
// to give). False when Windows cannot tell.
[[nodiscard]] bool IsElevated() noexcept;

// `path` as an elevated run can reach it: a drive letter mapped to a network share as the
// share's path (\\server\share\...), a `subst` drive letter as the path it stands for
// (QueryDosDevice), in the path's own form (\\?\ kept). An elevated run sees neither of
// those letters: both live in the player's own logon session. Any other path comes back
// as it is.
[[nodiscard]] Text PathForElevatedRun(const Text& path);

// False where an administrator's rights cannot make the folder writable: a network folder
// (a share, or a drive letter standing for one), whose rights the other computer decides.
[[nodiscard]] bool ElevationCanHelp(const Text& folder);

enum class ElevatedStart { Ended, Cancelled, NotStarted };
struct ElevatedRun {
    ElevatedStart start = ElevatedStart::NotStarted;
    unsigned long exitCode = 0;  // when Ended
};
// Starts this program's own file as administrator (the "runas" verb, so UAC asks) with
// `arguments` as its command line after the program, no shell in between, and waits for
// it to end with the program's windows answering. The program's own path is given as an
// elevated run can reach it (PathForElevatedRun). Cancelled when the player said no to UAC.
[[nodiscard]] ElevatedRun RunSelfAsAdministrator(const Text& arguments);

// For the elevated run, as it ends: Windows lets only the process in front bring a window
// forward, and the plain run it hands back to was in the background while it worked.
void AllowTheFirstRunToTakeTheFront() noexcept;

// The command line this process was started with, whole.
[[nodiscard]] Text OwnCommandLine();
