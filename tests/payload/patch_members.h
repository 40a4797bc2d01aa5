#pragma once
// The patch archive the install tests unpack, on the real disk and in memory alike.
#include <string>
#include <vector>

#include "payload/zip/zip_builder.h"

inline const std::string kLauncherBytes = "MZ translated launcher";

// Over patch.xp3 and data\readme.txt, into a new folder data\scenario, and new files.
std::vector<ZipEntry> PatchMembers();
// An older patch: it replaces data.xp3 (which the newer one leaves alone) and brings a
// file and a folder of its own.
std::vector<ZipEntry> OlderPatchMembers();
// The newer one: other bytes for some files, a new one over a game file, one over a
// file only the older one made.
std::vector<ZipEntry> NewerPatchMembers();
