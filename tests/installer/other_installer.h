#pragma once
// Another installer working on a game folder, as a second copy of the program would be:
// a thread of the test holds the folder's claim until this ends.
#include <windows.h>

#include <atomic>
#include <thread>

#include "platform/handles.h"
#include "platform/text.h"

class OtherInstaller {
public:
    explicit OtherInstaller(const Text& gameFolder);
    ~OtherInstaller();  // lets go of the claim
    OtherInstaller(const OtherInstaller&) = delete;
    OtherInstaller& operator=(const OtherInstaller&) = delete;

    // Whether the thread got the claim.
    [[nodiscard]] bool held() const { return held_; }

private:
    UniqueKernelHandle taken_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    UniqueKernelHandle release_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> held_{false};
    std::thread thread_;
};
