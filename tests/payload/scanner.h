#pragma once
// The scanner stand-in (scanner_stand_in.exe) run as a second process on a folder for as
// long as this object lives.
#include "platform/handles.h"
#include "platform/text.h"
#include "tests/support/temp_folder.h"

class ScannerStandIn {
public:
    // Returns once the stand-in watches `folder`; each new file is held for `holdMs`.
    ScannerStandIn(const Text& folder, unsigned holdMs);
    ~ScannerStandIn();
    ScannerStandIn(const ScannerStandIn&) = delete;
    ScannerStandIn& operator=(const ScannerStandIn&) = delete;

    // Ends the stand-in; returns how many files it held.
    unsigned Stop();

private:
    TempFolder work_{L"scanner"};
    UniqueKernelHandle ready_, stop_, process_;
    bool stopped_ = false;
    unsigned held_ = 0;
};
