#pragma once
// Files kept with the tests in tests/data, read as bytes.
#include <string>

#include "tests/support/temp_folder.h"

inline std::string ReadTestData(const Text& relative) { return ReadTestFile(Text(TOVELA_TEST_DATA) + L"\\" + relative); }
