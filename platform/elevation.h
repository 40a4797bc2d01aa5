#pragma once
// Running this program again as administrator, for work the game folder refuses to a
// plain run: the start through UAC, the wait for its end, and what the new run needs to
// find the same files.
#include <optional>

#include "platform/text.h"

// True when this process has an administrator's token already (then UAC has nothing more
// to give). False when Windows cannot tell.
[[nodiscard]] bool IsElevated() noexcept;

// `path` with a drive letter mapped to a network share given as its UNC path
// (\\server\share\...), as an elevated run does not see the player's mapped letters.
// Any other path comes back as it is.
[[nodiscard]] Text WithMappedDriveAsUnc(const Text& path);

enum class ElevatedStart { Ended, Cancelled, NotStarted };
struct ElevatedRun {
    ElevatedStart start = ElevatedStart::NotStarted;
    unsigned long exitCode = 0;  // when Ended
};
// Starts this program's own file as administrator (the "runas" verb, so UAC asks) with
// `arguments` as its command line after the program, no shell in between, and waits for
// it to end with the program's windows answering. Cancelled when the player said no to UAC.
[[nodiscard]] ElevatedRun RunSelfAsAdministrator(const Text& arguments);

// For the elevated run, as it ends: Windows lets only the process in front bring a window
// forward, and the plain run it hands back to was in the background while it worked.
void AllowTheFirstRunToTakeTheFront() noexcept;

// The command line this process was started with, whole.
[[nodiscard]] Text OwnCommandLine();
