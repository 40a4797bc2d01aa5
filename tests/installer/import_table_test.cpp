#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "tests/support/temp_folder.h"

namespace {

// The DLLs Windows always takes from System32 (KnownDLLs): importing only these means a
// DLL planted beside the installer cannot be loaded at start-up.
const std::set<std::string> kKnownDlls = {"kernel32.dll", "user32.dll",  "gdi32.dll",   "shell32.dll",
                                          "ole32.dll",    "advapi32.dll", "msvcrt.dll", "oleaut32.dll",
                                          "shlwapi.dll",  "comdlg32.dll"};

std::set<std::string> ImportedDlls(const std::string& image) {
    std::set<std::string> names;
    auto at = [&](size_t offset, size_t size) -> const unsigned char* {
        return offset + size <= image.size() ? reinterpret_cast<const unsigned char*>(image.data()) + offset : nullptr;
    };
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(at(0, sizeof(IMAGE_DOS_HEADER)));
    if (!dos || dos->e_magic != IMAGE_DOS_SIGNATURE) return names;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(at(dos->e_lfanew, sizeof(IMAGE_NT_HEADERS32)));
    if (!nt || nt->Signature != IMAGE_NT_SIGNATURE) return names;
    const auto* sections = reinterpret_cast<const IMAGE_SECTION_HEADER*>(
        at(dos->e_lfanew + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) + nt->FileHeader.SizeOfOptionalHeader,
           sizeof(IMAGE_SECTION_HEADER) * nt->FileHeader.NumberOfSections));
    auto fileOffset = [&](DWORD rva) -> size_t {
        for (int i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
            const auto& s = sections[i];
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + std::max(s.Misc.VirtualSize, s.SizeOfRawData)) {
                return rva - s.VirtualAddress + s.PointerToRawData;
            }
        }
        return image.size();
    };
    for (int directory : {IMAGE_DIRECTORY_ENTRY_IMPORT, IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT}) {
        const DWORD rva = nt->OptionalHeader.DataDirectory[directory].VirtualAddress;
        if (!rva) continue;
        size_t offset = fileOffset(rva);
        const size_t entrySize = directory == IMAGE_DIRECTORY_ENTRY_IMPORT ? sizeof(IMAGE_IMPORT_DESCRIPTOR) : 32;
        const size_t nameField = directory == IMAGE_DIRECTORY_ENTRY_IMPORT ? 12 : 4;
        for (;; offset += entrySize) {
            const unsigned char* entry = at(offset, entrySize);
            if (!entry) break;
            DWORD nameRva;
            std::memcpy(&nameRva, entry + nameField, 4);
            if (!nameRva) break;
            const size_t nameOffset = fileOffset(nameRva);
            std::string name;
            for (size_t i = nameOffset; i < image.size() && image[i]; ++i) name += static_cast<char>(tolower(image[i]));
            names.insert(name);
        }
    }
    return names;
}

TEST(ImportTable, ProgramsImportOnlyDllsThatWindowsTakesFromSystem32) {
    for (const wchar_t* exe : {TOVELA_INSTALLER_EXE, TOVELA_LAUNCHER_EXE}) {
        const std::set<std::string> names = ImportedDlls(ReadTestFile(exe));
        EXPECT_TRUE(names.contains("kernel32.dll")) << "the import table was read";
        for (const std::string& name : names) {
            EXPECT_TRUE(kKnownDlls.contains(name)) << ToUtf8(exe) << " imports " << name;
        }
    }
}

}  // namespace
