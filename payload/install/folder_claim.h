#pragma once
// One install or uninstall at a time per game folder, across every copy of the installer
// that runs. The claim is a named mutex owned by the thread that took it: Windows lets go
// of it when the process ends however it ends, so a killed installer leaves nothing that
// could keep the next one out, and the next one finds the killed one's journal for what
// it is, an install cut short.
#include "platform/handles.h"
#include "platform/text.h"

class FolderClaim {
public:
    // Tries once, without waiting. Taken again by the thread that holds it, it is held
    // twice and let go by the second owner's end.
    explicit FolderClaim(const Text& gameFolder) noexcept;
    ~FolderClaim();  // on the thread that took it
    FolderClaim(const FolderClaim&) = delete;
    FolderClaim& operator=(const FolderClaim&) = delete;

    // False when another installer (or another thread) works on the folder now.
    [[nodiscard]] bool held() const noexcept { return held_; }

private:
    UniqueKernelHandle mutex_;
    bool held_ = false;
};

// The claim's name for a folder: every spelling of one folder gives the same (the volume
// and the folder's file index). A folder that cannot be opened is named by its path,
// folded to upper case.
Text FolderClaimName(const Text& gameFolder);
