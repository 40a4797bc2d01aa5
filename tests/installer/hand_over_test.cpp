// The command line a plain run hands to its elevated run: read back only in the exact form
// it is written, as anything else on a command line must start the program as usual.
#include <gtest/gtest.h>

#include "actions/hand_over.h"

namespace {

// The path holds a space and non-ASCII characters, so the reader has to take the quoted program
// name as one piece before it looks for the arguments.
const Text kProgram = L"\"C:\\下载\\tovela chs\\tovela_chs_setup.exe\"";

// A round trip: HandOverArguments writes the arguments, ReadHandOver parses them behind a program
// name, and each field must come back unchanged.
TEST(HandOver, WhatIsWrittenIsReadBackForBothActionsAndEveryPathForm) {
    const HandOver cases[] = {
        {HandedOverAction::Install, L"C:\\Program Files (x86)\\Tovela", L"C:\\下载\\tovela chs\\database.bin"},
        {HandedOverAction::Uninstall, L"D:\\", L"D:\\DATABASE.BIN"},
        {HandedOverAction::Install, L"\\\\nas\\games\\《Tovela》 汉化", L"\\\\nas\\downloads\\patch\\database.bin"},
    };
    for (const HandOver& written : cases) {
        const std::optional<HandOver> read = ReadHandOver(kProgram + L" " + HandOverArguments(written));
        // This has to be an ASSERT, because the lines after it dereference the optional.
        ASSERT_TRUE(read.has_value()) << ToUtf8(HandOverArguments(written));
        EXPECT_EQ(read->action, written.action);
        EXPECT_EQ(ToUtf8(read->folder), ToUtf8(written.folder));
        EXPECT_EQ(ToUtf8(read->archive), ToUtf8(written.archive));
    }
    // Started by a bare, unquoted path the program reads the same.
    EXPECT_TRUE(ReadHandOver(L"C:\\dl\\setup.exe " + HandOverArguments(cases[0])).has_value());
}

TEST(HandOver, AnyOtherCommandLineIsNoHandOver) {
    // It starts with the single space that parts it from the program name, so it can be appended
    // to kProgram as it is.
    const Text good = L" --tovela-as-administrator install \"C:\\Games\\Tovela\" \"C:\\dl\\database.bin\"";
    ASSERT_TRUE(ReadHandOver(kProgram + good).has_value()) << "the cases below differ from this one only";
    const Text lines[] = {
        kProgram,
        kProgram + L" ",
        L"\"C:\\dl\\setup.exe",  // no closing quote
        kProgram + L"  --tovela-as-administrator install \"C:\\Games\\Tovela\" \"C:\\dl\\database.bin\"",
        kProgram + L" --tovela-as-administrator  install \"C:\\Games\\Tovela\" \"C:\\dl\\database.bin\"",
        kProgram + L" --TOVELA-AS-ADMINISTRATOR install \"C:\\Games\\Tovela\" \"C:\\dl\\database.bin\"",
        kProgram + L" --tovela-as-administrator repair \"C:\\Games\\Tovela\" \"C:\\dl\\database.bin\"",
        kProgram + L" --tovela-as-administrator install C:\\Games\\Tovela \"C:\\dl\\database.bin\"",
        kProgram + L" --tovela-as-administrator install \"C:\\Games\\Tovela\"",
        kProgram + good + L" ",
        kProgram + good + L" \"C:\\other\"",
        kProgram + L" --tovela-as-administrator install \"C:\\Games\\Tovela\" \"C:\\dl\\other.exe\"",
        kProgram + L" --tovela-as-administrator install \"C:\\Games\\Tovela\" \"\\database.bin\"",
        kProgram + L" --tovela-as-administrator install \"Games\\Tovela\" \"C:\\dl\\database.bin\"",
        kProgram + L" --tovela-as-administrator install \"\" \"C:\\dl\\database.bin\"",
        kProgram + L" --tovela-as-administrator install \"\\\\?\\C:\\Games\" \"C:\\dl\\database.bin\"",
        kProgram + L" --tovela-as-administrator install \"C:\\Games\\\nTovela\" \"C:\\dl\\database.bin\"",
        kProgram + L" --tovela-as-administrator install \"C:\\Games\\Tovela\"\"C:\\dl\\database.bin\"",
        kProgram + L" /tovela-as-administrator install \"C:\\Games\\Tovela\" \"C:\\dl\\database.bin\"",
        kProgram + L"--tovela-as-administrator install \"C:\\Games\\Tovela\" \"C:\\dl\\database.bin\"",
    };
    for (const Text& line : lines) EXPECT_FALSE(ReadHandOver(line).has_value()) << ToUtf8(line);
}

}  // namespace
