#pragma once
// A folder that refuses changes with access denied, as one under Program Files refuses a
// player's limited token: under Wine, the folder made immutable (chattr +i; the tests run
// as root). Wine then refuses new files and renames in it, while DeleteFileW and
// RemoveDirectoryW answer success and the names stay.
#include "platform/text.h"

// The Unix path Wine gives a Windows one; "" when there is none.
[[nodiscard]] Text UnixPath(const Text& windowsPath);

// The folder refuses changes while this lives, or until lifted.
class RefusingFolder {
public:
    explicit RefusingFolder(const Text& folder);
    ~RefusingFolder() { Lift(); }
    RefusingFolder(const RefusingFolder&) = delete;
    RefusingFolder& operator=(const RefusingFolder&) = delete;
    [[nodiscard]] bool refusing() const { return refusing_; }
    void Lift();

private:
    Text folder_;
    bool refusing_;
};
