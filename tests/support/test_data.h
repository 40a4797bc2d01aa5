#pragma once
// Files kept with the tests in tests/data, read as bytes. TOVELA_TEST_DATA names the
// folder: under Wine through the drive that shows the Unix root, natively as it is.
// `relative` separates its levels with backslashes, as the Windows tests write them.
#include <cstdio>
#include <string>

#include "platform/text.h"

inline std::string ReadTestData(const Text& relative) {
#ifdef _WIN32
    FILE* file = _wfopen((Text(TOVELA_TEST_DATA) + L"\\" + relative).c_str(), L"rb");
#else
    Text path = Text(TOVELA_TEST_DATA) + L"/" + relative;
    for (wchar_t& c : path) {
        if (c == L'\\') c = L'/';
    }
    FILE* file = std::fopen(ToUtf8(path).c_str(), "rb");
#endif
    std::string bytes;
    if (!file) return bytes;  // the case then fails on what it expected to read
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, got);
    std::fclose(file);
    return bytes;
}
