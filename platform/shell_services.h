#pragma once
// Shell operations: the folder browser, special folders, shortcuts and web links.
#include <vector>

#include "platform/text.h"

inline constexpr int kSpecialFolderDesktop = 3;
inline constexpr int kSpecialFolderLocalAppData = 2;  // this user's own, where the VirtualStore is

// The folder the user picks, without a trailing backslash except at a drive root; "" on
// cancel. The program's windows are disabled while the browser is open.
Text BrowseFolder(const Text& title);
// The user's desktop folder (kSpecialFolderDesktop) or local application data
// (kSpecialFolderLocalAppData), always ending in a backslash; "" on failure.
Text SpecialFolder(int kind);
// Saves a shell link; ".lnk" is appended to a link path that lacks it. True when saved.
[[nodiscard]] bool CreateShortcut(const Text& linkPath, const Text& target, const Text& description,
                                  const Text& arguments, const Text& workingFolder);
// Deletes the shell link at `linkPath` (".lnk" appended when it lacks it) when it points
// at `target`, both taken as full paths, letter case ignored. True when no such link is
// left; a link that points elsewhere stays and gives true too.
[[nodiscard]] bool RemoveShortcutTo(const Text& linkPath, const Text& target);
void OpenUrl(const Text& url) noexcept;
// Moves the files to the Recycle Bin (the player can restore them from there), asking
// nothing and showing no progress. True when none of them is left where it was.
[[nodiscard]] bool MoveToRecycleBin(const std::vector<Text>& paths);
