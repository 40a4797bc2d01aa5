#pragma once
// What a plain run hands to the run it starts as administrator: the action, the game
// folder and database.bin, on a command line of one exact form, and the outcome that
// comes back as the elevated run's exit code. Portable: no Windows calls.
#include <optional>

#include "platform/text.h"

enum class HandedOverAction { Install, Uninstall };

struct HandOver {
    HandedOverAction action = HandedOverAction::Install;
    Text folder;   // full: a drive path or a share's, either in the \\?\ or \\.\ form too
    Text archive;  // full path of database.bin
};

// The arguments after the program's own path, as ReadHandOver takes them.
[[nodiscard]] Text HandOverArguments(const HandOver& handOver);

// The hand-over in a whole command line (the program's path first, quoted or not), only
// when the rest is exactly what HandOverArguments writes: anything else is no hand-over.
[[nodiscard]] std::optional<HandOver> ReadHandOver(const Text& commandLine);

// A command line that names the hand-over's switch: such a run was started to do handed
// work, and never shows the start window, even when the rest cannot be read.
[[nodiscard]] bool AsksForHandOver(const Text& commandLine);

// The elevated run, started as `program` (its path as the elevated run is given it), would
// read back exactly this hand-over: only then may it be offered.
[[nodiscard]] bool HandOverCarries(const Text& program, const HandOver& handOver);

// The elevated run's exit codes. Done has a code of its own: 0 is every ordinary end (a
// start window closed), and a crash or a kill ends with the system's codes, none of these.
// Done: the work is done (the first run checks the folder too), it makes or removes the
// shortcut and reports. Failed and Busy: not done, and the elevated run has told the
// player what it met. Any other code: not done, and nobody has said so yet.
namespace elevated_exit {
inline constexpr int kDone = 0x7E00;
inline constexpr int kFailed = 0x7E01;
inline constexpr int kBusy = 0x7E02;
inline constexpr int kUnreadHandOver = 0x7E03;  // the command line named the switch, but no hand-over
}  // namespace elevated_exit
