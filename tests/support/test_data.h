#pragma once
// Files kept with the tests in tests/data, read as bytes: through Wine's Z: drive, or
// natively by their Unix path (TOVELA_TEST_DATA is then a plain string).
#include <string>

#ifdef _WIN32
#include "tests/support/temp_folder.h"

inline std::string ReadTestData(const Text& relative) { return ReadTestFile(Text(TOVELA_TEST_DATA) + L"\\" + relative); }
#else
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/text.h"

inline std::string ReadTestData(const Text& relative) {
    std::string path = std::string(TOVELA_TEST_DATA) + "/" + ToUtf8(relative);
    for (char& c : path)
        if (c == '\\') c = '/';
    std::ifstream file(path, std::ios::binary);
    if (!file) ADD_FAILURE() << "cannot open " << path;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
#endif
