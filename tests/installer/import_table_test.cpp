// What the installer and the launcher import, read from their files: only DLLs that Windows
// always takes from System32, and only functions that Windows 7 SP1 has.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "tests/installer/windows7_imports.h"
#include "tests/support/temp_folder.h"

namespace {

// The DLLs Windows always takes from System32 (KnownDLLs): importing only these means a
// DLL planted beside the installer cannot be loaded at start-up.
const std::set<std::string> kKnownDlls = {"kernel32.dll", "user32.dll",  "gdi32.dll",   "shell32.dll",
                                          "ole32.dll",    "advapi32.dll", "msvcrt.dll", "oleaut32.dll",
                                          "shlwapi.dll",  "comdlg32.dll"};

// DLL name (lower case) -> the functions imported from it, by name or as "#ordinal".
using Imports = std::map<std::string, std::set<std::string>>;

// Parses a 32-bit PE file from its bytes on disk, without loading it. Addresses in the headers are
// relative to the loaded image, so FileOffset turns them into file positions before a read. Reads
// are checked against the file size, and one that falls outside yields false, zero or an empty
// string, which ends the loop that asked for it.
class PeImage {
public:
    explicit PeImage(std::string bytes) : image_(std::move(bytes)) {
        IMAGE_DOS_HEADER dos;
        if (!Read(0, dos) || dos.e_magic != IMAGE_DOS_SIGNATURE) return;
        if (!Read(dos.e_lfanew, nt_) || nt_.Signature != IMAGE_NT_SIGNATURE) return;
        // The section table follows the optional header, whose length is taken from the file
        // header. With e_lfanew 0x80 and an optional header of 0xE0 bytes it starts at 0x80 + 0x18
        // + 0xE0 = 0x178.
        sectionsAt_ = dos.e_lfanew + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) + nt_.FileHeader.SizeOfOptionalHeader;
        valid_ = true;
    }

    // A file whose headers were refused gives an empty map, the same as a program without imports,
    // so a caller has to check for an import it knows must be there.
    Imports ReadImports() const {
        Imports imports;
        if (!valid_) return imports;
        // Import descriptors: the name at 12, the name table at 0 (or the address table at 16).
        ReadDirectory(IMAGE_DIRECTORY_ENTRY_IMPORT, sizeof(IMAGE_IMPORT_DESCRIPTOR), 12, {0, 16}, imports);
        // Delay-load descriptors: the name at 4, the name table at 16.
        ReadDirectory(IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT, 32, 4, {16, 16}, imports);
        return imports;
    }

private:
    template <typename T>
    bool Read(size_t offset, T& out) const {
        // On failure `out` keeps its old value, so callers test the result first. Copying with
        // memcpy also avoids any demand on the alignment of the offset.
        if (offset + sizeof(T) > image_.size()) return false;
        std::memcpy(&out, image_.data() + offset, sizeof(T));
        return true;
    }
    // Zero past the end of the file reads like the zero entry that closes a PE table, so the loops
    // below stop in both cases.
    DWORD Dword(size_t offset) const {
        DWORD value = 0;
        if (offset + 4 <= image_.size()) std::memcpy(&value, image_.data() + offset, 4);
        return value;
    }
    // With a section at address 0x2000 whose data starts at 0x600 in the file, address 0x2010
    // becomes 0x610. An address in no section gives the file size, which fails the bounds check of
    // the callers at once.
    size_t FileOffset(DWORD rva) const {
        for (int i = 0; i < nt_.FileHeader.NumberOfSections; ++i) {
            IMAGE_SECTION_HEADER s;
            if (!Read(sectionsAt_ + i * sizeof s, s)) break;
            // Either size can be the larger: the raw size is padded to the file alignment, while
            // the virtual size also counts zero-filled data that is not in the file.
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + std::max(s.Misc.VirtualSize, s.SizeOfRawData)) {
                return rva - s.VirtualAddress + s.PointerToRawData;
            }
        }
        return image_.size();
    }
    std::string StringAt(DWORD rva) const {
        std::string text;
        for (size_t i = FileOffset(rva); i < image_.size() && image_[i]; ++i) text += image_[i];
        return text;
    }

    // Both are byte offsets within one descriptor. The delay-load call passes the same offset
    // twice, so the second lookup changes nothing there.
    struct TableFields {
        size_t nameTable, addressTable;  // the address table stands in when no name table is kept
    };

    // Walks the descriptors of one directory, one per DLL, and for each walks its table of
    // functions. Both calls add to the same map, so ordinary and delay-loaded imports end up
    // together.
    void ReadDirectory(int directory, size_t entrySize, size_t nameField, TableFields tables, Imports& imports) const {
        const DWORD rva = nt_.OptionalHeader.DataDirectory[directory].VirtualAddress;
        // A zero address means that the program has no such directory, which is normal for
        // delay-load imports.
        if (!rva) return;
        for (size_t entry = FileOffset(rva); entry + entrySize <= image_.size(); entry += entrySize) {
            const DWORD nameRva = Dword(entry + nameField);
            if (!nameRva) break;
            std::string dll = StringAt(nameRva);
            // The case of DLL names varies between import tables, while the lists they are
            // compared with are in lower case.
            std::transform(dll.begin(), dll.end(), dll.begin(), [](char c) { return static_cast<char>(tolower(c)); });
            std::set<std::string>& functions = imports[dll];
            DWORD table = Dword(entry + tables.nameTable);
            if (!table) table = Dword(entry + tables.addressTable);
            // Entries are 4 bytes wide in a 32-bit image, and a zero entry closes the table.
            for (size_t thunk = FileOffset(table); thunk + 4 <= image_.size(); thunk += 4) {
                const DWORD value = Dword(thunk);
                if (!value) break;
                // The top bit marks an import by number, held in the low 16 bits: 0x80000011 is
                // stored as "#17". Without that bit the value is the address of a two-byte hint
                // followed by the function's name.
                if (value & IMAGE_ORDINAL_FLAG32) {
                    std::string ordinal(1, '#');
                    ordinal += std::to_string(value & 0xFFFF);
                    functions.insert(ordinal);
                } else {
                    functions.insert(StringAt(value + 2));  // past the hint
                }
            }
        }
    }

    std::string image_;
    IMAGE_NT_HEADERS32 nt_{};
    size_t sectionsAt_ = 0;
    bool valid_ = false;
};

Imports ImportsOf(const wchar_t* exe) { return PeImage(ReadTestFile(exe)).ReadImports(); }

// Each row holds one DLL and its functions as one string parted by white space. Rows for the same
// DLL are merged, since names are added to the set already there.
std::map<std::string, std::set<std::string>> AllowedOnWindows7() {
    std::map<std::string, std::set<std::string>> allowed;
    for (const AllowedImports& dll : kWindows7Sp1Imports) {
        std::istringstream names{std::string(dll.functions)};
        for (std::string name; names >> name;) allowed[std::string(dll.dll)].insert(name);
    }
    return allowed;
}

const wchar_t* const kPrograms[] = {TOVELA_INSTALLER_EXE, TOVELA_LAUNCHER_EXE};

TEST(ImportTable, ProgramsImportOnlyDllsThatWindowsTakesFromSystem32) {
    for (const wchar_t* exe : kPrograms) {
        const Imports imports = ImportsOf(exe);
        // Without this check an unreadable file would give an empty map, and the loop below would
        // pass without testing anything.
        ASSERT_TRUE(imports.contains("kernel32.dll")) << ToUtf8(exe) << ": the import table was not read";
        EXPECT_TRUE(imports.at("kernel32.dll").contains("GetModuleHandleW")) << "the function names were read";
        for (const auto& [dll, functions] : imports) {
            EXPECT_TRUE(kKnownDlls.contains(dll)) << ToUtf8(exe) << " imports " << dll;
        }
    }
}

// ImportsOf also lists delay-loaded DLLs, so shell32 and ole32 may not appear in that table
// either.
TEST(ImportTable, TheInstallerStartsWithoutTheShellOrCom) {
    // shell32 and ole32 bring their own DLLs and start-up work; they load when first used.
    const std::set<std::string> atStart = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll"};
    for (const auto& [dll, functions] : ImportsOf(TOVELA_INSTALLER_EXE)) {
        EXPECT_TRUE(atStart.contains(dll)) << "the installer imports " << dll << " (" << *functions.begin()
                                           << (functions.size() > 1 ? ", ..." : "") << ")";
    }
}

TEST(ImportTable, EveryImportedFunctionIsOneThatWindows7Sp1Provides) {
    const auto allowed = AllowedOnWindows7();
    for (const wchar_t* exe : kPrograms) {
        for (const auto& [dll, functions] : ImportsOf(exe)) {
            const auto known = allowed.find(dll);
            for (const std::string& function : functions) {
                // A DLL that is absent from the list fails for each of its functions. An import by
                // number passes only if the list has it in the same "#17" form.
                EXPECT_TRUE(known != allowed.end() && known->second.contains(function))
                    << ToUtf8(exe) << " imports " << function << " from " << dll
                    << ", which is not on the list of what Windows 7 SP1 provides (tests/installer/windows7_imports.h)";
            }
        }
    }
}

}  // namespace
