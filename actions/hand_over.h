#pragma once
// What a plain run hands to the run it starts as administrator: the action, the game
// folder and database.bin, on a command line of one exact form, and the outcome that
// comes back as the elevated run's exit code. Portable: no Windows calls.
#include <optional>

#include "platform/text.h"

enum class HandedOverAction { Install, Uninstall };

struct HandOver {
    HandedOverAction action = HandedOverAction::Install;
    Text folder;   // full, a drive path or a UNC path
    Text archive;  // full path of database.bin
};

// The arguments after the program's own path, as ReadHandOver takes them.
[[nodiscard]] Text HandOverArguments(const HandOver& handOver);

// The hand-over in a whole command line (the program's path first, quoted or not), only
// when the rest is exactly what HandOverArguments writes: anything else is no hand-over.
[[nodiscard]] std::optional<HandOver> ReadHandOver(const Text& commandLine);

// The elevated run's exit codes. Done: the work is done, the first run makes or removes the
// shortcut and reports; any other code: the elevated run has told the player what it met.
namespace elevated_exit {
inline constexpr int kDone = 0;
inline constexpr int kFailed = 0x7E01;
inline constexpr int kBusy = 0x7E02;
}  // namespace elevated_exit
