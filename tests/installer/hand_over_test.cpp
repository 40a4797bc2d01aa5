// The command line a plain run hands to its elevated run: read back only in the exact form
// it is written, as anything else on a command line must start the program as usual.
#include <gtest/gtest.h>

#include "actions/hand_over.h"

namespace {

// The path holds a space and non-ASCII characters, so the reader has to take the quoted program
// name as one piece before it looks for the arguments.
const Text kProgram = L"\"C:\\下载\\tovela chs\\tovela_chs_setup.exe\"";

// Every folder shape the dialog takes (what GetFullPathNameW keeps of a typed, pasted or
// browsed folder) with every shape of database.bin's path, for both actions.
TEST(HandOver, EveryFolderTheDialogTakesAndEveryArchivePathIsReadBackExactly) {
    const Text folders[] = {
        L"C:\\Program Files (x86)\\Tovela",
        L"D:\\",
        L"e:\\games\\tovela",
        L"C:\\游戏\\《Tovela》 汉化 (1)",
        L"C:\\Games\\Tovela  ",  // trailing blanks: taken as they are
        L"C:\\Games\\a;b,c=d&e^f%PATH%!x!'y'",
        L"\\\\nas\\games\\《Tovela》 汉化",
        L"\\\\nas\\games",
        L"\\\\192.168.1.5\\d$\\Tovela",
        L"\\\\?\\C:\\Games\\Tovela",
        L"\\\\?\\C:\\",
        L"\\\\?\\UNC\\nas\\games\\Tovela",
        L"\\\\.\\C:\\Games\\Tovela",
        L"\\\\?\\Volume{0b8b4b0c-7d43-11e9-a66b-806e6f6e6963}\\Games\\Tovela",
        L"C:\\" + Text(300, L'长') + L"\\Tovela",
    };
    const Text archives[] = {
        L"C:\\下载\\tovela chs\\database.bin",
        L"D:\\DATABASE.BIN",
        L"\\\\nas\\downloads\\patch\\database.bin",
        L"\\\\?\\C:\\下载\\database.bin",
        L"\\\\?\\UNC\\nas\\downloads\\database.bin",
    };
    for (const HandedOverAction action : {HandedOverAction::Install, HandedOverAction::Uninstall}) {
        for (const Text& folder : folders) {
            for (const Text& archive : archives) {
                const HandOver written{action, folder, archive};
                const std::optional<HandOver> read = ReadHandOver(kProgram + L" " + HandOverArguments(written));
                ASSERT_TRUE(read.has_value()) << ToUtf8(HandOverArguments(written));
                EXPECT_EQ(read->action, written.action);
                EXPECT_EQ(ToUtf8(read->folder), ToUtf8(written.folder));
                EXPECT_EQ(ToUtf8(read->archive), ToUtf8(written.archive));
                EXPECT_TRUE(HandOverCarries(L"C:\\下载\\tovela chs\\tovela_chs_setup.exe", written))
                    << ToUtf8(HandOverArguments(written));
            }
        }
    }
    // Started by a bare, unquoted path the program reads the same.
    EXPECT_TRUE(ReadHandOver(L"C:\\dl\\setup.exe " + HandOverArguments({HandedOverAction::Install, folders[0], archives[0]}))
                    .has_value());
}

// What no command line can carry back exactly is not offered: the plain run keeps the
// refusal's own message instead of starting a run that would do something else.
TEST(HandOver, WhatCannotBeCarriedIsNotOffered) {
    const Text program = L"C:\\dl\\tovela_chs_setup.exe";
    const Text archive = L"C:\\dl\\database.bin";
    const HandOver cases[] = {
        {HandedOverAction::Install, L"Games\\Tovela", archive},   // not full
        {HandedOverAction::Install, L"C:Games", archive},          // relative to C:'s current folder
        {HandedOverAction::Install, L"\\Games\\Tovela", archive},  // relative to the current drive
        {HandedOverAction::Install, L"C:\\Games\\\"Tovela\"", archive},
        {HandedOverAction::Install, L"C:\\Games\\\nTovela", archive},
        {HandedOverAction::Install, L"\\\\?\\", archive},
        {HandedOverAction::Install, L"", archive},
        {HandedOverAction::Install, L"C:\\Games\\Tovela", L"C:\\dl\\other.zip"},
        {HandedOverAction::Install, L"C:\\Games\\Tovela", L"database.bin"},
        // Past what CreateProcess takes on one command line.
        {HandedOverAction::Install, L"\\\\?\\C:\\" + Text(32700, L'a'), archive},
    };
    for (const HandOver& handOver : cases)
        EXPECT_FALSE(HandOverCarries(program, handOver)) << ToUtf8(handOver.folder.substr(0, 60));
    EXPECT_FALSE(HandOverCarries(L"", {HandedOverAction::Install, L"C:\\Games", archive}));
    EXPECT_FALSE(HandOverCarries(L"C:\\a\"b\\setup.exe", {HandedOverAction::Install, L"C:\\Games", archive}));
}

// A run started with the switch is an elevated one, whatever follows it: it never opens
// the start window.
TEST(HandOver, TheSwitchAloneMarksAnElevatedRun) {
    EXPECT_TRUE(AsksForHandOver(kProgram + L" --tovela-as-administrator install \"Games\" \"x\""));
    EXPECT_TRUE(AsksForHandOver(kProgram + L" --tovela-as-administrator"));
    EXPECT_TRUE(AsksForHandOver(L"C:\\dl\\setup.exe  --tovela-as-administrator repair"));
    EXPECT_FALSE(AsksForHandOver(kProgram));
    EXPECT_FALSE(AsksForHandOver(L"\"C:\\--tovela-as-administrator\\setup.exe\""));
    EXPECT_FALSE(AsksForHandOver(kProgram + L" /S"));
}

TEST(HandOver, AnyOtherCommandLineIsNoHandOver) {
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
        kProgram + L" --tovela-as-administrator install \"\\\\?\\\" \"C:\\dl\\database.bin\"",
        kProgram + L" --tovela-as-administrator install \"C:\\Games\\\nTovela\" \"C:\\dl\\database.bin\"",
        kProgram + L" --tovela-as-administrator install \"C:\\Games\\Tovela\"\"C:\\dl\\database.bin\"",
        kProgram + L" /tovela-as-administrator install \"C:\\Games\\Tovela\" \"C:\\dl\\database.bin\"",
        kProgram + L"--tovela-as-administrator install \"C:\\Games\\Tovela\" \"C:\\dl\\database.bin\"",
    };
    for (const Text& line : lines) EXPECT_FALSE(ReadHandOver(line).has_value()) << ToUtf8(line);
}

}  // namespace
