#pragma once
// The program-wide texts: set by the handlers, freed by the exit routine.
// A leaf: it includes nothing of ours, so every layer may use it.
#include <string>

struct ProgramTexts {
    std::wstring foundArchiveName;          // database.bin as found beside the program
    std::wstring installDir;                // the folder box made full when install was pressed
    std::wstring foundGameExe;              // tovela.exe as found in installDir
    std::wstring archivePath;               // full path of database.bin
    std::wstring foundPatchArchive;         // patch.xp3 as found by the uninstall
    std::wstring foundLauncher;             // tovela_chs.exe as found by the uninstall
    std::wstring foundGameExeForUninstall;  // tovela.exe as found by the uninstall

    void FreeAll();
};

extern ProgramTexts programTexts;
