#pragma once
// What the tests under Wine do on the Unix side to stand in for players' PCs (the tests run
// as root): a folder that refuses changes, and a link to another drive.
#include <vector>

#include "platform/text.h"

// The Unix path Wine gives a Windows one; "" when there is none.
[[nodiscard]] Text UnixPath(const Text& windowsPath);

// Runs a Unix program (a full path) with its arguments, through Wine's start /unix, and
// waits for it; true when it ended with 0.
[[nodiscard]] bool RunUnix(const Text& program, const std::vector<Text>& arguments);

// A folder that refuses changes with access denied, as one under Program Files refuses a
// player's limited token: the folder made immutable (chattr +i). Wine then refuses new
// files and renames in it, while DeleteFileW and RemoveDirectoryW answer success and the
// names stay.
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
    bool lifted_ = false;
};
