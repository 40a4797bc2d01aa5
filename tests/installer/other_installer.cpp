#include "tests/installer/other_installer.h"

#include "payload/install/folder_claim.h"

OtherInstaller::OtherInstaller(const Text& gameFolder) {
    // A claim belongs to the thread that took it, so it is taken and let go on one thread.
    thread_ = std::thread([this, gameFolder] {
        const FolderClaim claim(gameFolder);
        held_ = claim.held();
        SetEvent(taken_.get());
        WaitForSingleObject(release_.get(), INFINITE);
    });
    WaitForSingleObject(taken_.get(), INFINITE);
}

OtherInstaller::~OtherInstaller() {
    SetEvent(release_.get());
    thread_.join();
}
