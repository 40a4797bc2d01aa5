#pragma once
// A fresh folder under the system's temp folder, removed with everything in it at the end.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

class TempFolder {
public:
    explicit TempFolder(const Text& nameHint = L"tovela-test");
    // The same inside `base` instead of the temp folder.
    TempFolder(const Text& nameHint, const Text& base);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    [[nodiscard]] const Text& path() const { return path_; }
    [[nodiscard]] Text operator/(const Text& relative) const { return path_ + L"\\" + relative; }

private:
    Text path_;
};

// The user's profile folder (USERPROFILE): inside the Wine prefix, like the temp folder,
// but outside it.
Text UserProfileFolder();

// Small file helpers for tests; they fail the current test on error.
void WriteTestFile(const Text& path, std::string_view bytes);
std::string ReadTestFile(const Text& path);
bool PathExists(const Text& path);
void RemoveTree(const Text& path);

// Paths from CMake and the test scripts are Unix paths; Wine reaches them through Z:.
// Any other path comes back unchanged.
Text WinePath(const Text& path);
