#pragma once
// The antivirus stand-in (antivirus_stand_in.exe) run as a second process on a folder for
// as long as this object lives: it removes the program files that are new in the folder's
// tree when the test says so, and only then.
#include "platform/handles.h"
#include "platform/text.h"
#include "tests/support/temp_folder.h"

class AntivirusStandIn {
public:
    // Returns once the stand-in knows what `folder` holds now; those files it leaves.
    explicit AntivirusStandIn(const Text& folder);
    ~AntivirusStandIn();
    AntivirusStandIn(const AntivirusStandIn&) = delete;
    AntivirusStandIn& operator=(const AntivirusStandIn&) = delete;

    // Has the stand-in remove every new program file, and returns once it has.
    void RemoveNewProgramFiles();
    // Ends the stand-in; returns how many files it removed in all.
    unsigned Stop();

private:
    TempFolder work_{L"antivirus"};
    UniqueKernelHandle ready_, remove_, removed_, stop_, process_;
    bool stopped_ = false;
    unsigned removedCount_ = 0;
};
