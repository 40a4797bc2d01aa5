#pragma once
// Inside the staging folder a file's path is longer than where it will go (a new folder
// "a" is staged as "~tvc~stage\d0"), so a member that fits the plain path limit can
// overflow it while staged. Such paths are given to the system in their long form,
// which has no limit; every other path is left exactly as the plain walk would use it.
#include "platform/text.h"

// MAX_PATH less the room CreateDirectory keeps for an 8.3 name: from here on a plain
// path may fail for a folder, and from MAX_PATH on for a file.
inline constexpr std::size_t kLongFormFrom = 260 - 12;

// "\\?\C:\..." or "\\?\UNC\server\share\..." for a full path of `kLongFormFrom`
// characters or more; the path unchanged when it is shorter, already long, not a full
// drive or network path, or has a level that the long form would spell differently
// ("." or "..", or a trailing dot or space, which the plain form drops).
Text LongPathForm(const Text& full);
